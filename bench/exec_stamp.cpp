// exec_stamp FILE PROGRAM [ARGS...]: writes the CLOCK_MONOTONIC instant in nanoseconds to
// FILE, then replaces itself with PROGRAM. bench/desktop_cost.sh measures a cold start from
// this instant to the "first-frame" line the program writes with TUVO_STATS set.
#include <unistd.h>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: exec_stamp FILE PROGRAM [ARGS...]\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "w");
  if (!file) {
    std::perror(argv[1]);
    return 2;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(file, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  std::fclose(file);
  execvp(argv[2], argv + 2);
  std::perror(argv[2]);
  return 127;
}
