/*
 * Turns a NetMessage into the bytes of one datagram and back again. Encoding writes two marker
 * bytes, the kind, then the fields of that kind with the low byte first; decoding reads them in
 * the same order through a bounds-checked Reader and refuses whatever is short, too long or out of
 * range. The two switches mirror each other field by field, so a change to one needs the same
 * change in the other, on both ends of the link. The rest compares the identities two games
 * exchange, words the refusal when they differ, and sums transferred data.
 */
#include "net/net_message.h"

#include <cstring>

namespace {

constexpr uint8_t MAGIC_0 = 'D';
constexpr uint8_t MAGIC_1 = 'M';

void Put8(std::vector<uint8_t>* out, uint8_t value) { out->push_back(value); }

// Shifting fixes the byte order whatever the machine's own: 0x1234 goes out as 0x34, 0x12.
void Put16(std::vector<uint8_t>* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

void Put64(std::vector<uint8_t>* out, uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

// Reads fields off a datagram; the first short read sticks, so a caller checks once at the end.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos;
  bool ok;

  // Checks that count bytes are left but does not move pos; the caller does that after reading.
  // pos never passes size, so the subtraction cannot wrap, where pos + count might. Once ok is
  // false even Take(0) fails.
  bool Take(size_t count) {
    if (!ok || size - pos < count) return ok = false;
    return true;
  }
  // A short read gives 0, here and in the wider getters, so a range check that follows may see a
  // zero that was never sent.
  uint8_t Get8() {
    if (!Take(1)) return 0;
    return data[pos++];
  }
  uint16_t Get16() {
    if (!Take(2)) return 0;
    uint16_t value = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
    pos += 2;
    return value;
  }
  uint32_t Get32() {
    if (!Take(4)) return 0;
    uint32_t value = 0;
    // The cast comes before the shift because a byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    for (int k = 0; k < 4; ++k) value |= static_cast<uint32_t>(data[pos + k]) << (8 * k);
    pos += 4;
    return value;
  }
  uint64_t Get64() {
    if (!Take(8)) return 0;
    uint64_t value = 0;
    for (int k = 0; k < 8; ++k) value |= static_cast<uint64_t>(data[pos + k]) << (8 * k);
    pos += 8;
    return value;
  }
};

// Allows 1 to NET_VERSION_MAX characters from '!' to '~'. A zero byte is refused too, so the text
// keeps its full length once it is handled as a C string.
bool PrintableVersion(const char* text, size_t length) {
  if (length == 0 || length > static_cast<size_t>(NET_VERSION_MAX)) return false;
  for (size_t k = 0; k < length; ++k)
    if (text[k] < 0x21 || text[k] > 0x7e) return false;
  return true;
}

void PutIdentity(std::vector<uint8_t>* out, const NetIdentity& identity) {
  Put16(out, identity.protocol);
  // The length travels in one byte, so NET_VERSION_MAX must stay below 256. An empty version is
  // written with length 0, which GetIdentity refuses; the version has to be set before an identity
  // is sent.
  const size_t length = strnlen(identity.version, NET_VERSION_MAX);
  Put8(out, static_cast<uint8_t>(length));
  out->insert(out->end(), identity.version, identity.version + length);
  Put64(out, identity.dataHash);
  Put32(out, identity.stepMicros);
}

// The version is the only part of varying size: "1.2" makes an identity of 2 + 1 + 3 + 8 + 4 = 18
// bytes.
bool GetIdentity(Reader* in, NetIdentity* identity) {
  identity->protocol = in->Get16();
  const uint8_t length = in->Get8();
  if (!in->Take(length)) return false;
  // This must come before the copy: the length byte can say up to 255, and only this check holds
  // it to NET_VERSION_MAX. The version array needs room for that many characters and the closing
  // zero.
  if (!PrintableVersion(reinterpret_cast<const char*>(in->data + in->pos), length)) return false;
  std::memcpy(identity->version, in->data + in->pos, length);
  identity->version[length] = '\0';
  in->pos += length;
  identity->dataHash = in->Get64();
  identity->stepMicros = in->Get32();
  return in->ok;
}

}  // namespace

// Appends to out without clearing it, so a reused buffer must be emptied first: the decoder
// expects the marker at byte 0. Counts and lengths are written as given; the caller keeps them
// within their arrays.
void EncodeNetMessage(const NetMessage& message, std::vector<uint8_t>* out) {
  Put8(out, MAGIC_0);
  Put8(out, MAGIC_1);
  Put8(out, message.kind);
  switch (message.kind) {
    case NET_HELLO:
    case NET_WATCH_HELLO:
      PutIdentity(out, message.identity);
      break;
    case NET_WATCH_INPUTS:
      Put32(out, message.watchInputs.firstStep);
      Put8(out, message.watchInputs.count);
      // Each step carries two values, so count 3 writes 6 of them, 24 bytes.
      for (int k = 0; k < 2 * message.watchInputs.count; ++k) Put32(out, message.watchInputs.inputs[k]);
      break;
    case NET_WATCH_ACK:
      Put32(out, message.step);
      break;
    case NET_WELCOME:
      PutIdentity(out, message.identity);
      Put32(out, message.setup.seed);
      Put8(out, message.setup.difficulty);
      Put8(out, message.setup.firstStage);
      Put8(out, message.setup.inputDelay);
      Put8(out, message.setup.joinKind);
      break;
    case NET_REFUSE:
      Put8(out, message.refusal);
      // The sender's identity goes along so that the receiver has both identities RefusalSaying
      // needs.
      PutIdentity(out, message.identity);
      break;
    case NET_INPUTS:
      Put32(out, message.inputs.ackStep);
      Put32(out, message.inputs.sent);
      Put32(out, message.inputs.firstStep);
      Put8(out, message.inputs.count);
      for (int k = 0; k < message.inputs.count; ++k) Put32(out, message.inputs.inputs[k]);
      break;
    case NET_HASH:
      Put32(out, message.step);
      Put64(out, message.hash);
      break;
    case NET_CONTROL:
      Put8(out, message.control);
      Put32(out, message.step);
      break;
    case NET_RESUME:
      Put32(out, message.resume.step);
      Put32(out, message.resume.recordingRun);
      Put8(out, message.resume.stage);
      Put32(out, message.resume.playStart);
      // The number of parts is not sent, so both ends must be built with the same NET_PART_COUNT.
      for (int part = 0; part < NET_PART_COUNT; ++part) {
        Put32(out, message.resume.size[part]);
        Put32(out, message.resume.sum[part]);
      }
      Put32(out, message.resume.recordHash);
      break;
    case NET_CHUNK:
      Put8(out, message.chunk.part);
      Put32(out, message.chunk.offset);
      Put16(out, message.chunk.length);
      out->insert(out->end(), message.chunk.bytes, message.chunk.bytes + message.chunk.length);
      break;
    case NET_RESUME_ACK:
      Put32(out, message.resumeAck.step);
      for (int part = 0; part < NET_PART_COUNT; ++part) Put32(out, message.resumeAck.have[part]);
      Put8(out, message.resumeAck.playing);
      break;
  }
}

// On false the message may be partly filled and must not be used.
bool DecodeNetMessage(const uint8_t* data, size_t size, NetMessage* message) {
  if (!data || size < 3 || size > NET_MESSAGE_MAX) return false;
  if (data[0] != MAGIC_0 || data[1] != MAGIC_1) return false;
  // Fields the kind does not carry read as zero. This holds only while NetMessage is made of plain
  // data.
  std::memset(message, 0, sizeof *message);
  Reader in{data, size, 3, true};
  message->kind = static_cast<NetKind>(data[2]);
  switch (data[2]) {
    case NET_HELLO:
    case NET_WATCH_HELLO:
      if (!GetIdentity(&in, &message->identity)) return false;
      break;
    case NET_WATCH_INPUTS: {
      NetWatchInputs& w = message->watchInputs;
      w.firstStep = in.Get32();
      w.count = in.Get8();
      // Checked before the loop, since count decides how far into the array it writes. A short
      // read gives count 0 and ends here too.
      if (w.count < 1 || w.count > NET_INPUTS_MAX) return false;
      // With count 10 the highest firstStep let through is 4294967285, so firstStep + count still
      // fits 32 bits.
      if (w.firstStep > UINT32_MAX - w.count) return false;
      for (int k = 0; k < 2 * w.count; ++k) w.inputs[k] = in.Get32();
      break;
    }
    case NET_WATCH_ACK:
      message->step = in.Get32();
      break;
    case NET_WELCOME:
      if (!GetIdentity(&in, &message->identity)) return false;
      message->setup.seed = in.Get32();
      message->setup.difficulty = in.Get8();
      message->setup.firstStage = in.Get8();
      message->setup.inputDelay = in.Get8();
      if (message->setup.difficulty > 2) return false;
      if (message->setup.firstStage < 1 || message->setup.firstStage > 4) return false;
      message->setup.joinKind = in.Get8();
      if (message->setup.inputDelay > NET_INPUTS_MAX / 2) return false;
      if (message->setup.joinKind > NET_JOIN_KIND_LAST) return false;
      break;
    case NET_REFUSE:
      message->refusal = in.Get8();
      // 0 is what CompareIdentities returns for a match, so it is no valid reason to refuse.
      if (message->refusal < 1 || message->refusal > NET_REFUSAL_LAST) return false;
      if (!GetIdentity(&in, &message->identity)) return false;
      break;
    case NET_INPUTS:
      message->inputs.ackStep = in.Get32();
      message->inputs.sent = in.Get32();
      message->inputs.firstStep = in.Get32();
      message->inputs.count = in.Get8();
      if (message->inputs.count < 1 || message->inputs.count > NET_INPUTS_MAX) return false;
      // A run that would pass the step counter's end cannot be a real game's.
      if (message->inputs.firstStep > UINT32_MAX - message->inputs.count) return false;
      for (int k = 0; k < message->inputs.count; ++k) message->inputs.inputs[k] = in.Get32();
      break;
    case NET_HASH:
      message->step = in.Get32();
      message->hash = in.Get64();
      break;
    case NET_CONTROL:
      message->control = in.Get8();
      message->step = in.Get32();
      if (message->control < 1 || message->control > NET_CONTROL_LAST) return false;
      break;
    case NET_RESUME: {
      NetResume& r = message->resume;
      r.step = in.Get32();
      r.recordingRun = in.Get32();
      r.stage = in.Get8();
      r.playStart = in.Get32();
      for (int part = 0; part < NET_PART_COUNT; ++part) {
        r.size[part] = in.Get32();
        r.sum[part] = in.Get32();
      }
      r.recordHash = in.Get32();
      // Stage 0 passes here, while a WELCOME needs 1 to 4.
      if (r.stage > 4 || r.recordingRun > r.step) return false;
      // A record is never empty; a recording may be (no game recorded yet).
      if (r.size[NET_PART_RECORD] == 0) return false;
      for (uint32_t size : r.size)
        if (size > NET_TRANSFER_MAX) return false;
      break;
    }
    case NET_CHUNK: {
      NetChunk& c = message->chunk;
      c.part = in.Get8();
      c.offset = in.Get32();
      c.length = in.Get16();
      if (!in.ok || c.part >= NET_PART_COUNT) return false;
      if (c.length == 0 || c.length > NET_CHUNK_MAX) return false;
      // Tested by subtraction because offset + length could wrap: 0xffffffff + 2 would come out as
      // 1. The first half keeps the subtraction itself from wrapping. A chunk may end exactly at
      // NET_TRANSFER_MAX.
      if (c.offset > NET_TRANSFER_MAX || NET_TRANSFER_MAX - c.offset < c.length) return false;
      if (!in.Take(c.length)) return false;
      std::memcpy(c.bytes, in.data + in.pos, c.length);
      in.pos += c.length;
      break;
    }
    case NET_RESUME_ACK:
      message->resumeAck.step = in.Get32();
      for (int part = 0; part < NET_PART_COUNT; ++part) {
        message->resumeAck.have[part] = in.Get32();
        if (message->resumeAck.have[part] > NET_TRANSFER_MAX) return false;
      }
      message->resumeAck.playing = in.Get8();
      if (message->resumeAck.playing > 1) return false;
      break;
    default:
      return false;
  }
  // Cases that do not test for short reads rely on this. A HASH is 3 + 4 + 8 = 15 bytes: with 14
  // the last read fails and clears ok, with 16 pos stops at 15.
  return in.ok && in.pos == size;   // trailing bytes make a datagram foreign
}

// 32-bit FNV-1a: each byte is mixed in before the multiplication, which wraps on purpose. Empty
// data gives the starting value, not 0.
uint32_t TransferSum(const uint8_t* data, size_t size) {
  uint32_t sum = 2166136261u;
  for (size_t k = 0; k < size; ++k) {
    sum ^= data[k];
    sum *= 16777619u;
  }
  return sum;
}

// A version that cannot be sent is refused before the identity is touched, so the old one stays.
bool SetNetVersion(NetIdentity* identity, const std::string& version) {
  if (!PrintableVersion(version.c_str(), version.size())) return false;
  std::memset(identity->version, 0, sizeof identity->version);
  std::memcpy(identity->version, version.data(), version.size());
  return true;
}

// Returns the first difference found, or 0 when all four agree: if version and data both differ,
// the answer is NET_REFUSE_VERSION.
uint8_t CompareIdentities(const NetIdentity& host, const NetIdentity& joiner) {
  if (host.protocol != joiner.protocol) return NET_REFUSE_PROTOCOL;
  if (std::strcmp(host.version, joiner.version) != 0) return NET_REFUSE_VERSION;
  if (host.dataHash != joiner.dataHash) return NET_REFUSE_DATA;
  if (host.stepMicros != joiner.stepMicros) return NET_REFUSE_STEP;
  return 0;
}

// The four reasons CompareIdentities can give leave the switch by break and get both versions
// added; the others return at once, as they do not come from a difference. An unknown reason gets
// the general saying.
NetSaying RefusalSaying(uint8_t refusal, const NetIdentity& host, const NetIdentity& joiner) {
  NetSaying saying;
  switch (refusal) {
    case NET_REFUSE_PROTOCOL:
      saying = Saying(NET_SAY_REFUSED_PROTOCOL, std::to_string(host.protocol), std::to_string(joiner.protocol));
      break;
    case NET_REFUSE_VERSION:
      saying = Saying(NET_SAY_REFUSED_VERSION);
      break;
    case NET_REFUSE_DATA:
      saying = Saying(NET_SAY_REFUSED_DATA);
      break;
    case NET_REFUSE_STEP:
      saying = Saying(NET_SAY_REFUSED_STEP, std::to_string(host.stepMicros), std::to_string(joiner.stepMicros));
      break;
    case NET_REFUSE_BUSY:
      return Saying(NET_SAY_REFUSED_BUSY);
    case NET_REFUSE_WATCHERS_FULL:
      return Saying(NET_SAY_WATCHERS_FULL);
    case NET_REFUSE_NOTHING_TO_WATCH:
      return Saying(NET_SAY_NOTHING_TO_WATCH);
    default:
      return Saying(NET_SAY_REFUSED);
  }
  // Both versions are named only where they differ: the same two say nothing.
  saying.hostVersion = host.version;
  saying.ownVersion = joiner.version;
  return saying;
}

// Built from the same saying the window uses, so the two cannot give different reasons.
std::string DescribeRefusal(uint8_t refusal, const NetIdentity& host, const NetIdentity& joiner) {
  return SayInEnglish(RefusalSaying(refusal, host, joiner));
}
