#include "runner/application_main.h"

int main(int argc, char** argv) {
  return tuvo::applicationMain(argc, argv);
}
