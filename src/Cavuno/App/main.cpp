/*
 * Passes the version, the build and the arguments after the program name to launch, whose result
 * becomes the exit status.
 */
#include "Cavuno/App/Launch.h"

int main(int count, char** arguments) {
    return Cavuno::launch(CAVUNO_VERSION, CAVUNO_BUILD, {arguments + 1, arguments + count});
}
