/*
 * Turns a host name into an IPv4 address without holding up the caller. StartNameLookup settles
 * numeric text itself and hands other names to a detached thread; thread and lookup share one
 * NameLookupAnswer, which CheckNameLookup polls. The result passes through that block alone, so
 * either side may end first.
 */
#include "net/name_lookup.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <mutex>
#include <thread>

struct NameLookupAnswer {
  std::mutex mutex;
  bool done = false;
  bool found = false;
  uint32_t address = 0;
};

namespace {

bool SystemResolver(const std::string& name, uint32_t* address) {
  ENetAddress found{};
  if (enet_address_set_host(&found, name.c_str()) != 0) return false;
  *address = found.host;
  return true;
}

}  // namespace

NameResolver nameResolver = SystemResolver;

void StartNameLookup(NameLookup* lookup, const std::string& name) {
  AbandonNameLookup(lookup);
  lookup->name = name;
  lookup->startMs = enet_time_get();
  in_addr numeric{};
  if (inet_pton(AF_INET, name.c_str(), &numeric) == 1) {
    lookup->address = numeric.s_addr;
    lookup->state = NAME_LOOKUP_FOUND;
    return;
  }
  lookup->state = NAME_LOOKUP_PENDING;
  // A new block for each lookup, so an abandoned thread's late answer cannot reach this one.
  lookup->answer = std::make_shared<NameLookupAnswer>();
  std::shared_ptr<NameLookupAnswer> answer = lookup->answer;
  const NameResolver resolver = nameResolver;
  // Detached: a resolver that never answers must not hold up the game's exit.
  std::thread([answer, resolver, name] {
    uint32_t address = 0;
    // Resolved before the lock is taken, so CheckNameLookup does not wait on a slow resolver.
    const bool found = resolver(name, &address);
    std::lock_guard<std::mutex> lock(answer->mutex);
    answer->done = true;
    answer->found = found;
    answer->address = address;
  }).detach();
}

NameLookupState CheckNameLookup(NameLookup* lookup) {
  if (lookup->state != NAME_LOOKUP_PENDING) return lookup->state;
  {
    // This guard's block must close before the reset below, which may destroy the mutex.
    std::lock_guard<std::mutex> lock(lookup->answer->mutex);
    if (lookup->answer->done) {
      lookup->state = lookup->answer->found ? NAME_LOOKUP_FOUND : NAME_LOOKUP_NOT_FOUND;
      lookup->address = lookup->answer->address;
    }
  }
  // Unsigned subtraction survives the clock's wrap: from 0xFFFFFF00 to 0x100 is 512 ms.
  if (lookup->state == NAME_LOOKUP_PENDING && enet_time_get() - lookup->startMs >= NAME_LOOKUP_LIMIT_MS)
    lookup->state = NAME_LOOKUP_NOT_FOUND;
  if (lookup->state != NAME_LOOKUP_PENDING) lookup->answer.reset();
  return lookup->state;
}

void AbandonNameLookup(NameLookup* lookup) {
  lookup->answer.reset();
  lookup->state = NAME_LOOKUP_NONE;
}
