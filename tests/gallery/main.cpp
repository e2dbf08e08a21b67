/*
 * Plays the scenes whose names start with a given prefix, each in a new studio on its own path
 * under the folder, and exits with failure unless their fault counts add up to zero.
 */
#include "Gallery.h"
#include "support/CapturedLog.h"

#include <fmt/core.h>

#include <cstdlib>

int main(int count, char** arguments) {
    const int scale = count > 2 ? std::atoi(arguments[2]) : 1;
    if (count < 2 || count > 4 || scale < 1) {
        fmt::print(stderr, "usage: cavuno-gallery <folder> [<scale> [<start of a scene's name>]]\n");
        return EXIT_FAILURE;
    }
    const std::filesystem::path folder = arguments[1];
    const std::string_view wanted = count > 3 ? arguments[3] : "";
    std::filesystem::create_directories(folder);
    // Qt reads this when its application object starts, so it is set before the first studio.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));

    const Testing::CapturedLog log;
    int faults = 0;
    for (const Gallery::Scene* scene : Gallery::Scene::all()) {
        if (scene->name.starts_with(wanted)) {
            Gallery::Studio studio(folder / scene->name, scale, scene->textScale);
            scene->play(studio);
            faults += studio.faultCount();
        }
    }
    return faults == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
