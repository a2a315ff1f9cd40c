// Preloaded into the game by a window test: a resolver that never answers
// for a name holding "never-answers", as a dead name server does; every
// other name goes to the system's resolver.
#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include <cstring>

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
  if (node && std::strstr(node, "never-answers"))
    for (;;) sleep(3600);
  using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return real ? real(node, service, hints, result) : EAI_FAIL;
}
