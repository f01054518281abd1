# bash completion for quarvel-render: its options (read from --help, so a new
# option completes without a change here), the values of --mode, the height
# map's formats and sizes, and file names by the extension each option wants.

_quarvel_render()
{
    local cur prev words cword
    _init_completion -s || return

    case $prev in
        --mode)
            COMPREPLY=($(compgen -W 'quick polygon full' -- "$cur"))
            return ;;
        --heightmap-format)
            COMPREPLY=($(compgen -W 'png16 png8 r16 exr tiff' -- "$cur"))
            return ;;
        --heightmap-size)
            COMPREPLY=($(compgen -W '512 513 257 505 1009 1025 2017 2049 4033 4097 1023 2045 4089 8177 8193 16353 16385' -- "$cur"))
            return ;;
        --tiles)
            COMPREPLY=($(compgen -W '2x2 4x4 8x8' -- "$cur"))
            return ;;
        -o | --output)
            _filedir '@(png|raw|RAW|gif|mp4|webm)'
            return ;;
        --path)
            _filedir
            return ;;
        --from-raw)
            _filedir '@(raw|RAW)'
            return ;;
        --heightmap)
            _filedir '@(png|r16|raw|exr|tif|tiff)'
            return ;;
        --seed | --grain | --water | --prepare | --light | --eye-x | --eye-y | --eye-level | --heading | --jitter | \
            --random-state | --unit-metres | --fly-to | --turn-to | --frames | --follow-ground | --fps | -j | --jobs | \
            --tile)
            return ;;
    esac

    # Every other word is an option: quarvel-render takes no operands.
    COMPREPLY=($(compgen -W '$(_parse_help "$1")' -- "$cur"))
} && complete -F _quarvel_render quarvel-render
