// module_loader.cpp -- the encoder modules opened with dlopen, found
// through /proc/self/exe beside the program that runs, wherever it was
// installed or staged.
#include "module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <system_error>

#include "module_paths.h"

namespace {

enum class EncoderModule { ffmpeg, gif, exr, tiff };

struct ModuleInfo {
    const char* file;       // in the module folder
    const char* what;       // what it writes
    const char* libraries;  // the libraries it loads
    const char* packages;   // the Debian packages that hold them ("" when unknown)
};

constexpr std::array<ModuleInfo, 4> MODULES{{
    {"ffmpeg.so", "MP4 and WebM films", "FFmpeg's libraries", QUARVEL_FFMPEG_PACKAGES},
    {"gif.so", "GIF films", "giflib", QUARVEL_GIF_PACKAGES},
    {"exr.so", "EXR height maps", "OpenEXR", QUARVEL_EXR_PACKAGES},
    {"tiff.so", "TIFF height maps", "libtiff", QUARVEL_TIFF_PACKAGES},
}};

// The tables of the modules opened so far, by module: the process's, as
// the loader's own list is.
std::array<const void*, MODULES.size()> openTables{};

std::filesystem::path moduleFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return (program.parent_path() / QUARVEL_MODULE_PATH).lexically_normal();
}

std::string librariesNeeded(const ModuleInfo& info)
{
    const std::string packages = info.packages;
    return std::string(info.libraries) + (packages.empty() ? "" : " (Debian: " + packages + ")");
}

// The module's table through its entry `symbol`, of the ABI this program
// was built with.
template <typename Table>
const Table* openModule(EncoderModule module, const char* symbol, std::string& error)
{
    const auto index = static_cast<std::size_t>(module);
    if (openTables[index] != nullptr)
        return static_cast<const Table*>(openTables[index]);
    const ModuleInfo& info = MODULES[index];
    const std::string path = moduleFolder() / info.file;
    if (access(path.c_str(), F_OK) != 0) {
        error = std::string(info.what) + " need the module " + path +
                ", which is missing (make install or the quarvel package puts it there), and " +
                librariesNeeded(info);
        return nullptr;
    }
    // Never closed: the libraries stay until the program ends.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = std::string(info.what) + " need " + librariesNeeded(info) + ": " +
                (reason != nullptr ? reason : "cannot load " + path);
        return nullptr;
    }
    using Entry = const Table* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, symbol));
    const Table* table = entry != nullptr ? entry() : nullptr;
    if (table == nullptr || table->abi != QUARVEL_MODULE_ABI) {
        dlclose(handle);
        error = path + " is not a module of this quarvel-render: install it again";
        return nullptr;
    }
    openTables[index] = table;
    return table;
}

}  // namespace

const QuarvelFilmModule* filmModule(FilmKind kind, std::string& error)
{
    if (kind == FilmKind::pngFrames)
        return nullptr;
    return openModule<QuarvelFilmModule>(kind == FilmKind::gif ? EncoderModule::gif : EncoderModule::ffmpeg,
                                         "quarvelFilmModule", error);
}

const QuarvelHeightModule* heightModule(HeightFormat format, std::string& error)
{
    if (!encodedInModule(format))
        return nullptr;
    return openModule<QuarvelHeightModule>(
        format == HeightFormat::exr ? EncoderModule::exr : EncoderModule::tiff, "quarvelHeightModule", error);
}
