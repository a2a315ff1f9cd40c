#pragma once
// A host name looked up on a thread of its own, so that the window never
// waits on the resolver: the game asks each frame whether it is done. A
// lookup that takes longer than NAME_LOOKUP_LIMIT_MS counts as not found;
// its thread is left to end on its own, and what it finds then is dropped.
#include <cstdint>
#include <memory>
#include <string>

constexpr uint32_t NAME_LOOKUP_LIMIT_MS = 5000;

enum NameLookupState : uint8_t {
  NAME_LOOKUP_NONE = 0,
  NAME_LOOKUP_PENDING,
  NAME_LOOKUP_FOUND,       // address holds the host's IPv4 address
  NAME_LOOKUP_NOT_FOUND,   // the resolver said no, or did not answer in time
};

struct NameLookupAnswer;   // shared by the lookup and its thread

struct NameLookup {
  NameLookupState state = NAME_LOOKUP_NONE;
  std::string name;
  uint32_t address = 0;         // network byte order, as ENet keeps it
  uint32_t startMs = 0;         // enet_time_get() when asked
  std::shared_ptr<NameLookupAnswer> answer;
};

// The resolver the lookups' threads call: the system's by default. A test
// stands in one that never answers. Set it before any lookup starts.
using NameResolver = bool (*)(const std::string& name, uint32_t* address);
extern NameResolver nameResolver;

// A numeric address is FOUND at once, with no thread.
void StartNameLookup(NameLookup* lookup, const std::string& name);
// PENDING until the thread answers or the limit passes.
NameLookupState CheckNameLookup(NameLookup* lookup);
// Forgets a lookup still under way (its thread ends on its own).
void AbandonNameLookup(NameLookup* lookup);
