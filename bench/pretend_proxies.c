/* Serves pretend HTTP proxies on loopback addresses for the check benchmark,
 * fast enough that the checkers, not the proxies, are what is timed.
 *
 * usage: pretend_proxies PORT ANSWERING SILENT [SOCKS5 SOCKS4]
 *        pretend_proxies PORT --every N
 *
 * ANSWERING, SILENT, SOCKS5 and SOCKS4 are files of addresses, one a line,
 * all in 127.0.0.0/8. An answering proxy (HTTP) replies to a request with
 * a status line as soon as its head has come; a silent one accepts and
 * never replies. A SOCKS5 proxy accepts a greeting that offers "no
 * authentication"; a SOCKS4 one refuses a request for a name it cannot
 * find; each closes at once on another first byte, as servers of one kind
 * do, except that a SOCKS4 proxy waits for the 9 bytes of its request's
 * shortest shape before it looks.
 * An answering proxy asked for a path holding /page replies with a page of
 * its own, the same every time; for one holding /judge, with a judge's page
 * that shows the request's head, as a --check-url or --judge run wants.
 * With --every, one socket on the wildcard address serves every address
 * of 127.0.0.0/8, as a list of 100,000 proxies needs (one listener each
 * would pass the open-file limit): a connection to an address whose number
 * N divides answers, any other is silent. Only in a network namespace of
 * its own whose only interface is loopback, which it checks.
 * Prints "ready" once every address listens; stops when standard input
 * ends. One thread, epoll. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

enum {
  kListenAnswering = 1,
  kListenSilent,
  kListenEvery,
  kAnswering,
  kSilent,
  kListenSocks5,
  kListenSocks4,
  kSocks5,
  kSocks4
};

/* With --every: the connections to addresses that this divides answer. */
static unsigned every;

static const char kReply[] =
    "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";

/* The kind of each descriptor, by number. */
static unsigned char *kinds;

static void watch(int epoll, int fd, int kind) {
  struct epoll_event event = {.events = EPOLLIN, .data.fd = fd};
  kinds[fd] = (unsigned char)kind;
  if (epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
    perror("epoll_ctl");
    exit(1);
  }
}

static int listenOn(const char *address, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  const int yes = 1;
  struct sockaddr_in a = {.sin_family = AF_INET, .sin_port = htons(port)};
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (strncmp(address, "127.", 4) != 0 ||
      inet_pton(AF_INET, address, &a.sin_addr) != 1 ||
      bind(fd, (struct sockaddr *)&a, sizeof a) != 0 || listen(fd, 4096) != 0) {
    fprintf(stderr, "pretend_proxies: cannot listen on %s:%d\n", address, port);
    exit(1);
  }
  return fd;
}

/* True when the process's network namespace holds no interface but
 * loopback (/proc/self/net/dev is the namespace's own; /sys may not be). */
static int loopbackOnly(void) {
  FILE *devices = fopen("/proc/self/net/dev", "r");
  char line[512];
  int others = 0;
  if (devices == NULL) return 0;
  while (fgets(line, sizeof line, devices) != NULL) {
    char *colon = strchr(line, ':');
    if (colon == NULL) continue; /* the two header lines */
    *colon = '\0';
    const char *name = line + strspn(line, " ");
    others += strcmp(name, "lo") != 0;
  }
  fclose(devices);
  return others == 0;
}

static int listenOnEvery(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  const int yes = 1;
  struct sockaddr_in a = {.sin_family = AF_INET, .sin_port = htons(port)};
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (!loopbackOnly() || bind(fd, (struct sockaddr *)&a, sizeof a) != 0 ||
      listen(fd, 65535) != 0) {
    fprintf(stderr,
            "pretend_proxies: --every needs a network namespace of its own "
            "with only loopback (unshare --net)\n");
    exit(1);
  }
  return fd;
}

/* Whether a connection accepted on the wildcard address answers, by the
 * address it came to. */
static int answersAt(int client) {
  struct sockaddr_in local;
  socklen_t size = sizeof local;
  if (getsockname(client, (struct sockaddr *)&local, &size) != 0) return 0;
  return ntohl(local.sin_addr.s_addr) % every == 0;
}

static void listenAll(int epoll, const char *path, int port, int kind) {
  FILE *file = fopen(path, "r");
  char line[64];
  if (file == NULL) {
    perror(path);
    exit(1);
  }
  while (fgets(line, sizeof line, file) != NULL) {
    line[strcspn(line, "\r\n")] = '\0';
    if (line[0] != '\0') watch(epoll, listenOn(line, port), kind);
  }
  fclose(file);
}

/* The kind of a connection accepted on a listener of kind `listener`. */
static int servedAs(int listener, int client) {
  switch (listener) {
    case kListenEvery:
      return answersAt(client) ? kAnswering : kSilent;
    case kListenAnswering:
      return kAnswering;
    case kListenSocks5:
      return kSocks5;
    case kListenSocks4:
      return kSocks4;
    default:
      return kSilent;
  }
}

/* The reply of a SOCKS proxy to the `got` bytes of a request, in `reply`:
 * its size; 0 to close at once; -1 to wait for more. Loopback brings each
 * request whole, so a read is a request. */
static int socksReply(int kind, const char *request, ssize_t got,
                      char *reply) {
  if (kind == kSocks5) {
    if (request[0] != 5) return 0;
    if (got < 2 || got < 2 + (unsigned char)request[1]) return -1;
    if (memchr(request + 2, 0, (size_t)(unsigned char)request[1]) == NULL) {
      reply[1] = (char)0xff;
    } else {
      reply[1] = 0;
    }
    reply[0] = 5;
    return 2;
  }
  if (got < 9) return -1;
  if (request[0] != 4) return 0;
  memcpy(reply, "\0\x5b\0\0\0\0\0\0", 8); /* the name is not found */
  return 8;
}

/* An answering proxy's reply to the `got` bytes of a request head, in
 * `reply` (of `room` bytes): its size. */
static int httpReply(const char *request, ssize_t got, char *reply,
                     size_t room) {
  const char *lineEnd = memchr(request, '\n', (size_t)got);
  const size_t line = lineEnd == NULL ? 0 : (size_t)(lineEnd - request);
  if (memmem(request, line, "/judge ", 7) != NULL) {
    const int head = snprintf(reply, room,
                              "HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n"
                              "REMOTE_ADDR = 127.0.0.2\n",
                              (int)(got + 24));
    memcpy(reply + head, request, (size_t)got);
    return head + (int)got;
  }
  if (memmem(request, line, "/page ", 6) != NULL) {
    return snprintf(reply, room, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n"
                                 "\r\nok\n");
  }
  memcpy(reply, kReply, sizeof kReply - 1);
  return sizeof kReply - 1;
}

static void serve(int epoll, int fd) {
  char buffer[4096];
  switch (kinds[fd]) {
    case kListenAnswering:
    case kListenSilent:
    case kListenEvery:
    case kListenSocks5:
    case kListenSocks4:
      for (int client; (client = accept4(fd, NULL, NULL, SOCK_NONBLOCK)) >= 0;) {
        watch(epoll, client, servedAs(kinds[fd], client));
      }
      return;
    case kSocks5:
    case kSocks4: {
      char reply[8];
      const ssize_t got = read(fd, buffer, sizeof buffer);
      const int size = got > 0 ? socksReply(kinds[fd], buffer, got, reply) : 0;
      if (size < 0) return;
      if (size > 0) send(fd, reply, (size_t)size, MSG_NOSIGNAL);
      close(fd);
      return;
    }
    case kAnswering: {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0 && memmem(buffer, (size_t)got, "\r\n\r\n", 4) == NULL) return;
      if (got > 0) {
        char reply[sizeof buffer + 128];
        const int size = httpReply(buffer, got, reply, sizeof reply);
        send(fd, reply, (size_t)size, MSG_NOSIGNAL);
      }
      close(fd);
      return;
    }
    case kSilent:
      if (read(fd, buffer, sizeof buffer) <= 0) close(fd);
      return;
  }
}

int main(int argc, char **argv) {
  if (argc != 4 && argc != 6) {
    fprintf(stderr, "usage: pretend_proxies PORT ANSWERING SILENT "
                    "[SOCKS5 SOCKS4]\n"
                    "       pretend_proxies PORT --every N\n");
    return 2;
  }
  struct rlimit limit;
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  getrlimit(RLIMIT_NOFILE, &limit);
  kinds = calloc(limit.rlim_cur, 1);
  const int epoll = epoll_create1(0);
  const int port = atoi(argv[1]);
  if (strcmp(argv[2], "--every") == 0) {
    every = (unsigned)atoi(argv[3]);
    if (every == 0) return 2;
    watch(epoll, listenOnEvery(port), kListenEvery);
  } else {
    listenAll(epoll, argv[2], port, kListenAnswering);
    listenAll(epoll, argv[3], port, kListenSilent);
    if (argc == 6) {
      listenAll(epoll, argv[4], port, kListenSocks5);
      listenAll(epoll, argv[5], port, kListenSocks4);
    }
  }
  watch(epoll, STDIN_FILENO, 0);
  puts("ready");
  fflush(stdout);
  for (;;) {
    struct epoll_event events[256];
    const int count = epoll_wait(epoll, events, 256, -1);
    for (int i = 0; i < count; ++i) {
      const int fd = events[i].data.fd;
      if (fd == STDIN_FILENO) return 0;
      serve(epoll, fd);
    }
  }
}
