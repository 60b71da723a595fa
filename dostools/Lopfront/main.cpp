/*
 * Passes the command line unchanged to lopfront::run and returns its result as the exit status.
 */
#include "dostools/Lopfront/Lopfront.h"

int main(int argc, char** argv) {
  return lopfront::run(argc, argv);
}
