// film_video.cpp -- the flight as a video: libx264 into MP4 or libvpx's VP9
// into WebM through FFmpeg's libraries. Each frame is widened through the
// render palette and converted to YUV 4:2:0 by swscale: at the picture's own
// 320 x 200 point for point, tagged with the screen's 5:6 pixels, or at
// 960 x 720 with --aspect, scaled smoothly to the 4:3 look in square pixels.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "film.h"

namespace {

std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The encoder and its settings: quality well above what the eye tells from
// the palette's flat colours, at a speed that keeps up with the renderers.
const AVCodec* findEncoder(FilmKind kind, AVDictionary*& options)
{
    if (kind == FilmKind::mp4) {
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "crf", "18", 0);
        return avcodec_find_encoder_by_name("libx264");
    }
    av_dict_set(&options, "deadline", "realtime", 0);
    av_dict_set(&options, "cpu-used", "8", 0);
    av_dict_set(&options, "row-mt", "1", 0);
    av_dict_set(&options, "crf", "24", 0);
    av_dict_set(&options, "b", "0", 0);
    return avcodec_find_encoder_by_name("libvpx-vp9");
}

// Send one frame (or, with none, the end) and write every packet it gives.
bool encode(VideoFilm& film, AVFrame* frame, std::string& error)
{
    int status = avcodec_send_frame(film.codec, frame);
    while (status >= 0) {
        status = avcodec_receive_packet(film.codec, film.packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return true;
        if (status < 0)
            break;
        av_packet_rescale_ts(film.packet, film.codec->time_base, film.stream->time_base);
        film.packet->stream_index = film.stream->index;
        status = av_interleaved_write_frame(film.format, film.packet);
    }
    error = "cannot encode the video: " + avError(status);
    return false;
}

// The WebM muxer gives the display size in pixels with the film's own
// height, 267 x 200 for 5:6 pixels; 320 x 240 is the 4:3 it means, and
// both numbers take as many bytes, so they are put in its place.
bool mendWebmDisplaySize(const std::string& path)
{
    // DisplayWidth 267 then DisplayHeight 200, as EBML elements.
    constexpr std::uint8_t MUXED[] = {0x54, 0xB0, 0x82, 0x01, 0x0B, 0x54, 0xBA, 0x81, 0xC8};
    constexpr std::uint8_t MEANT[] = {0x54, 0xB0, 0x82, 0x01, 0x40, 0x54, 0xBA, 0x81, 0xF0};
    // The film's file is open for writing only; it is opened again to read.
    const int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    std::uint8_t head[4096];
    const ssize_t got = pread(descriptor, head, sizeof head, 0);
    const std::uint8_t* begin = head;
    const std::uint8_t* end = head + std::max<ssize_t>(got, 0);
    const std::uint8_t* at = std::search(begin, end, std::begin(MUXED), std::end(MUXED));
    const bool mended = at != end && pwrite(descriptor, MEANT, sizeof MEANT, at - begin) ==
                                         static_cast<ssize_t>(sizeof MEANT);
    return close(descriptor) == 0 && mended;
}

// Free what the libraries hold; the file stays.
void releaseVideo(VideoFilm& film)
{
    if (film.format != nullptr && film.format->pb != nullptr)
        avio_closep(&film.format->pb);
    avformat_free_context(film.format);
    film.format = nullptr;
    film.stream = nullptr;
    avcodec_free_context(&film.codec);
    av_frame_free(&film.frame);
    av_frame_free(&film.rgb);
    av_packet_free(&film.packet);
    sws_freeContext(film.scaler);
    film.scaler = nullptr;
}

}  // namespace

bool openVideo(VideoFilm& film, FilmKind kind, const FilmSettings& settings, std::string& error)
{
    av_log_set_level(AV_LOG_ERROR);  // the encoders' chatter stays off standard error
    const int width = settings.aspect ? VIDEO_ASPECT_WIDTH : SCREEN_WIDTH;
    const int height = settings.aspect ? VIDEO_ASPECT_HEIGHT : SCREEN_HEIGHT;
    // The temporary name has no extension: the container is named.
    int status = avformat_alloc_output_context2(&film.format, nullptr, kind == FilmKind::mp4 ? "mp4" : "webm",
                                                settings.path.c_str());
    if (status < 0) {
        error = avError(status);
        return false;
    }
    AVDictionary* options = nullptr;
    const AVCodec* encoder = findEncoder(kind, options);
    if (encoder == nullptr) {
        av_dict_free(&options);
        error = kind == FilmKind::mp4 ? "FFmpeg has no libx264 encoder" : "FFmpeg has no libvpx-vp9 encoder";
        return false;
    }
    film.stream = avformat_new_stream(film.format, nullptr);
    film.codec = avcodec_alloc_context3(encoder);
    film.frame = av_frame_alloc();
    film.packet = av_packet_alloc();
    if (film.stream == nullptr || film.codec == nullptr || film.frame == nullptr || film.packet == nullptr) {
        av_dict_free(&options);
        error = "out of memory";
        return false;
    }
    AVCodecContext& codec = *film.codec;
    codec.width = width;
    codec.height = height;
    codec.pix_fmt = AV_PIX_FMT_YUV420P;
    codec.time_base = {1, settings.fps};
    codec.framerate = {settings.fps, 1};
    codec.gop_size = 2 * settings.fps;
    codec.color_range = AVCOL_RANGE_MPEG;
    codec.colorspace = AVCOL_SPC_SMPTE170M;
    codec.color_primaries = AVCOL_PRI_SMPTE170M;
    codec.color_trc = AVCOL_TRC_SMPTE170M;
    codec.thread_count = 0;  // as many as the encoder likes
    // The screen's pixels were 5 wide to 6 high on the 4:3 monitor; the
    // --aspect film is already scaled to that shape.
    codec.sample_aspect_ratio = settings.aspect ? AVRational{1, 1} : AVRational{5, 6};
    // The same flight gives the same bytes: no library versions, dates or
    // random identifiers in the file.
    codec.flags |= AV_CODEC_FLAG_BITEXACT;
    film.format->flags |= AVFMT_FLAG_BITEXACT;
    if ((film.format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    status = avcodec_open2(film.codec, encoder, &options);
    av_dict_free(&options);
    if (status < 0) {
        error = "cannot open the encoder: " + avError(status);
        return false;
    }
    avcodec_parameters_from_context(film.stream->codecpar, film.codec);
    film.stream->time_base = codec.time_base;
    film.stream->sample_aspect_ratio = codec.sample_aspect_ratio;
    if (kind == FilmKind::webm && !settings.aspect)
        film.webmScreen = settings.path;
    film.stream->avg_frame_rate = codec.framerate;

    film.frame->format = AV_PIX_FMT_YUV420P;
    film.frame->width = width;
    film.frame->height = height;
    if ((status = av_frame_get_buffer(film.frame, 0)) < 0) {
        error = avError(status);
        return false;
    }
    film.scaler =
        sws_getContext(SCREEN_WIDTH, SCREEN_HEIGHT, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                       settings.aspect ? SWS_BICUBIC : SWS_POINT, nullptr, nullptr, nullptr);
    if (film.scaler == nullptr) {
        error = "cannot convert the frames";
        return false;
    }
    // The scaler reads its source in wide steps past each row's end: the
    // source is a frame of FFmpeg's own, rows aligned and padded.
    film.rgb = av_frame_alloc();
    if (film.rgb == nullptr) {
        error = "out of memory";
        return false;
    }
    film.rgb->format = AV_PIX_FMT_RGB24;
    film.rgb->width = SCREEN_WIDTH;
    film.rgb->height = SCREEN_HEIGHT;
    if ((status = av_frame_get_buffer(film.rgb, 0)) < 0) {
        error = avError(status);
        return false;
    }
    film.palette = settings.palette;
    if ((status = avio_open(&film.format->pb, settings.path.c_str(), AVIO_FLAG_WRITE)) < 0 ||
        (status = avformat_write_header(film.format, nullptr)) < 0) {
        error = avError(status);
        return false;
    }
    return true;
}

bool addVideoFrame(VideoFilm& film, std::span<const std::uint8_t, SCREEN_BYTES> pixels, std::string& error)
{
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        std::uint8_t* row = film.rgb->data[0] + std::ptrdiff_t{y} * film.rgb->linesize[0];
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            std::memcpy(row + 3 * x, &film.palette[3 * std::size_t{pixels[y * SCREEN_WIDTH + x]}], 3);
    }
    const int status = av_frame_make_writable(film.frame);
    if (status < 0) {
        error = avError(status);
        return false;
    }
    sws_scale(film.scaler, film.rgb->data, film.rgb->linesize, 0, SCREEN_HEIGHT, film.frame->data,
              film.frame->linesize);
    film.frame->pts = film.frames++;
    return encode(film, film.frame, error);
}

bool finishVideo(VideoFilm& film, std::string& error)
{
    if (!encode(film, nullptr, error))
        return false;
    int status = av_write_trailer(film.format);
    if (status >= 0)
        status = avio_closep(&film.format->pb);
    if (status < 0) {
        error = avError(status);
        return false;
    }
    if (!film.webmScreen.empty() && !mendWebmDisplaySize(film.webmScreen)) {
        error = "cannot tag the WebM's display size";
        return false;
    }
    releaseVideo(film);
    return true;
}

void abandonVideo(VideoFilm& film)
{
    releaseVideo(film);
}
