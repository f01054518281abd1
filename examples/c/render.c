/* render.c -- a landscape rendered to PNG through libquarvel.
 *
 *     cc render.c $(pkg-config --cflags --libs quarvel) -o render
 *     ./render landscape.png [SEED]
 */
#include <quarvel/quarvel.h>
#include <stdio.h>
#include <stdlib.h>

/* Say what failed and end, freeing the scene. */
static void check(quarvel_scene* scene, quarvel_status status, const char* what)
{
    if (status == QUARVEL_OK)
        return;
    /* The message is asked of the scene, so it must be printed before the scene is freed. */
    fprintf(stderr, "render: %s: %s\n", what, quarvel_error_message(scene));
    quarvel_scene_free(scene);
    exit(1);
}

int main(int argc, char** argv)
{
    /* argc is 2 with the output name alone and 3 with a seed; wrong usage exits with 2, a failed
       call with 1. */
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: render OUTPUT.png [SEED]\n");
        return 2;
    }
    quarvel_scene* scene = NULL;
    /* check is not used here, as there is no scene yet to ask for a message or to free. */
    if (quarvel_scene_create(&scene) != QUARVEL_OK) {
        fprintf(stderr, "render: no scene: not enough memory\n");
        return 1;
    }
    const long long seed = argc == 3 ? atoll(argv[2]) : 1234;
    /* Seed and grain go in before the map is created, because the map is made from them; each
       later step works on what the one before it left. */
    check(scene, quarvel_set(scene, QUARVEL_SEED, seed), "seed");
    check(scene, quarvel_set_grain(scene, 2.0), "grain");
    check(scene, quarvel_set(scene, QUARVEL_MODE, QUARVEL_MODE_FULL), "mode");
    check(scene, quarvel_create_map(scene), "create map");
    check(scene, quarvel_prepare(scene), "prepare");
    check(scene, quarvel_render(scene), "render");
    check(scene, quarvel_write_png(scene, argv[1], 0), "write");

    /* Static storage keeps a whole map of bytes off the stack. */
    static unsigned char heights[QUARVEL_MAP_BYTES];
    check(scene, quarvel_get_heights(scene, heights, sizeof heights), "heights");
    /* Heights are unsigned bytes, so 0 is a sound start; they were fetched after the prepare step,
       so this is the peak of the prepared map. */
    int highest = 0;
    for (size_t i = 0; i < sizeof heights; ++i)
        if (heights[i] > highest)
            highest = heights[i];
    printf("libquarvel %s: seed %lld, highest point %d, picture in %s\n", quarvel_version(), seed, highest,
           argv[1]);
    quarvel_scene_free(scene);
    return 0;
}
