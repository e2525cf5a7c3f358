/* The least work the job allows: read incoming.txt once, then write LINES
 * lines of New_proxy_list.txt, one write each, as the tool must flush every
 * line. usage: floor LINES */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char buffer[1 << 16];
  static const char line[] = "198.51.100.7:8080\r\n";
  long lines = argc > 1 ? atol(argv[1]) : 0;
  int in = open("incoming.txt", O_RDONLY);
  if (in < 0) return 1;
  while (read(in, buffer, sizeof buffer) > 0) {
  }
  close(in);
  int out = open("New_proxy_list.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) return 1;
  for (long i = 0; i < lines; ++i) {
    if (write(out, line, sizeof line - 1) < 0) return 1;
  }
  return close(out) == 0 ? 0 : 1;
}
