/*
 * Holds the wire format to a strict contract: what is encoded decodes to the same fields, and
 * bytes that are cut, extended or out of range are refused. EveryKind() supplies one valid message
 * per kind, and the tests encode these, then compare, trim or spoil the bytes. The identity tests
 * work on structs without encoding, checking which difference between two games is reported and in
 * what words.
 */
#include "net/net_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

NetIdentity Identity(const char* version) {
  NetIdentity identity{};
  identity.protocol = NET_PROTOCOL;
  // Checked here so that a version the setter refuses is reported as a bad fixture, not as a
  // puzzling failure later.
  EXPECT_TRUE(SetNetVersion(&identity, version));
  // Eight different bytes, so one that is lost or moved changes the value.
  identity.dataHash = 0x0123456789abcdefULL;
  identity.stepMicros = 16667;
  return identity;
}

// One message of every kind, with fields at their extremes.
std::vector<NetMessage> EveryKind() {
  // The order is part of the contract: ForgedFieldsAreRefused picks messages by index, and another
  // test takes the inputs message as [3]. New kinds go at the end, or those indices must be
  // changed as well.
  std::vector<NetMessage> messages;
  NetMessage m{};
  m.kind = NET_HELLO;
  m.identity = Identity("1.0.0");
  messages.push_back(m);
  // Starts again from zero, so a message holds only the fields of its own kind.
  m = NetMessage{};
  m.kind = NET_WELCOME;
  // Nine characters long. The forged offsets into this message count on that length.
  m.identity = Identity("1.2.3-rc1");
  m.setup = {0xfffffffeu, 2, 4, 2, NET_JOIN_AGAIN};
  messages.push_back(m);
  m = NetMessage{};
  m.kind = NET_REFUSE;
  m.refusal = NET_REFUSE_VERSION;
  m.identity = Identity("0123456789012345678901234567890");   // the longest version
  messages.push_back(m);
  m = NetMessage{};
  m.kind = NET_INPUTS;
  m.inputs.ackStep = 77;
  m.inputs.sent = 123456;
  m.inputs.firstStep = 1000;
  m.inputs.count = NET_INPUTS_MAX;
  // The product wraps at 32 bits: k = 1 gives 0x80000001, k = 2 gives 2 and k = 3 gives
  // 0x80000003. Odd entries therefore set the top bit while the low bits still tell the entries
  // apart.
  for (int k = 0; k < NET_INPUTS_MAX; ++k) m.inputs.inputs[k] = 0x80000001u * static_cast<uint32_t>(k);
  messages.push_back(m);
  m = NetMessage{};
  m.kind = NET_HASH;
  m.step = 3600;
  m.hash = ~0ULL;
  messages.push_back(m);
  m = NetMessage{};
  m.kind = NET_CONTROL;
  m.control = NET_CONTROL_ABANDON;
  m.step = 42;
  messages.push_back(m);
  m = NetMessage{};
  m.kind = NET_RESUME;
  m.resume.step = 1234567;
  m.resume.stage = 4;
  m.resume.playStart = 61;
  m.resume.recordingRun = 17;
  m.resume.size[NET_PART_RECORD] = 64;
  m.resume.sum[NET_PART_RECORD] = 0xdeadbeef;
  m.resume.size[NET_PART_RECORDING] = NET_TRANSFER_MAX;
  m.resume.sum[NET_PART_RECORDING] = 7;
  m.resume.recordHash = 0x80000000u;
  messages.push_back(m);
  m = NetMessage{};
  m.kind = NET_CHUNK;
  m.chunk.part = NET_PART_RECORDING;
  m.chunk.offset = NET_TRANSFER_MAX - NET_CHUNK_MAX;   // the last chunk of the largest part
  m.chunk.length = NET_CHUNK_MAX;
  for (int k = 0; k < NET_CHUNK_MAX; ++k) m.chunk.bytes[k] = static_cast<uint8_t>(k * 7);
  messages.push_back(m);
  m = NetMessage{};
  m.kind = NET_RESUME_ACK;
  m.resumeAck.step = 99;
  m.resumeAck.have[NET_PART_RECORD] = 56000;
  m.resumeAck.have[NET_PART_RECORDING] = 0;
  m.resumeAck.playing = 1;
  messages.push_back(m);
  m = NetMessage{};
  m.kind = NET_WATCH_HELLO;
  m.identity = Identity("1.0.0");
  messages.push_back(m);
  m = NetMessage{};
  m.kind = NET_WATCH_INPUTS;
  m.watchInputs.firstStep = 4000;
  m.watchInputs.count = NET_INPUTS_MAX;
  // A watcher gets the inputs of both players, so there are two values for each counted step.
  // Starting from k + 1 keeps the first one from being zero.
  for (int k = 0; k < 2 * NET_INPUTS_MAX; ++k) m.watchInputs.inputs[k] = 0x9e3779b9u * static_cast<uint32_t>(k + 1);
  messages.push_back(m);
  m = NetMessage{};
  m.kind = NET_WATCH_ACK;
  m.step = 0xfffffff0u;
  messages.push_back(m);
  return messages;
}

std::vector<uint8_t> Encode(const NetMessage& message) {
  std::vector<uint8_t> bytes;
  EncodeNetMessage(message, &bytes);
  return bytes;
}

TEST(NetMessage, EveryKindComesBackAsItWasSent) {
  for (const NetMessage& sent : EveryKind()) {
    const std::vector<uint8_t> bytes = Encode(sent);
    EXPECT_LE(bytes.size(), NET_MESSAGE_MAX);
    // Left without values on purpose of the comparison below: fields that the kind does not carry
    // are compared too, so they must come out of decoding as zero.
    NetMessage got;
    ASSERT_TRUE(DecodeNetMessage(bytes.data(), bytes.size(), &got)) << "kind " << int(sent.kind);
    EXPECT_EQ(got.kind, sent.kind);
    // Field by field: the records have padding, which a copy need not keep.
    EXPECT_EQ(got.identity.protocol, sent.identity.protocol);
    EXPECT_STREQ(got.identity.version, sent.identity.version);
    EXPECT_EQ(got.identity.dataHash, sent.identity.dataHash);
    EXPECT_EQ(got.identity.stepMicros, sent.identity.stepMicros);
    EXPECT_EQ(got.setup.seed, sent.setup.seed);
    EXPECT_EQ(got.setup.difficulty, sent.setup.difficulty);
    EXPECT_EQ(got.setup.firstStage, sent.setup.firstStage);
    EXPECT_EQ(got.setup.inputDelay, sent.setup.inputDelay);
    EXPECT_EQ(got.refusal, sent.refusal);
    EXPECT_EQ(got.inputs.ackStep, sent.inputs.ackStep);
    EXPECT_EQ(got.inputs.sent, sent.inputs.sent);
    EXPECT_EQ(got.inputs.firstStep, sent.inputs.firstStep);
    // Fatal on a mismatch, because the count sets how many bytes the next line compares.
    ASSERT_EQ(got.inputs.count, sent.inputs.count);
    EXPECT_EQ(std::memcmp(got.inputs.inputs, sent.inputs.inputs, sizeof(uint32_t) * got.inputs.count), 0);
    EXPECT_EQ(got.step, sent.step);
    EXPECT_EQ(got.hash, sent.hash);
    EXPECT_EQ(got.control, sent.control);
    EXPECT_EQ(got.setup.joinKind, sent.setup.joinKind);
    EXPECT_EQ(got.resume.step, sent.resume.step);
    EXPECT_EQ(got.resume.recordingRun, sent.resume.recordingRun);
    EXPECT_EQ(got.watchInputs.firstStep, sent.watchInputs.firstStep);
    ASSERT_EQ(got.watchInputs.count, sent.watchInputs.count);
    // Eight bytes a step: two 32-bit inputs.
    EXPECT_EQ(std::memcmp(got.watchInputs.inputs, sent.watchInputs.inputs, 8u * got.watchInputs.count), 0);
    EXPECT_EQ(got.resume.stage, sent.resume.stage);
    EXPECT_EQ(got.resume.playStart, sent.resume.playStart);
    EXPECT_EQ(got.resume.recordHash, sent.resume.recordHash);
    for (int p = 0; p < NET_PART_COUNT; ++p) {
      EXPECT_EQ(got.resume.size[p], sent.resume.size[p]);
      EXPECT_EQ(got.resume.sum[p], sent.resume.sum[p]);
      EXPECT_EQ(got.resumeAck.have[p], sent.resumeAck.have[p]);
    }
    EXPECT_EQ(got.chunk.part, sent.chunk.part);
    EXPECT_EQ(got.chunk.offset, sent.chunk.offset);
    ASSERT_EQ(got.chunk.length, sent.chunk.length);
    EXPECT_EQ(std::memcmp(got.chunk.bytes, sent.chunk.bytes, got.chunk.length), 0);
    EXPECT_EQ(got.resumeAck.step, sent.resumeAck.step);
    EXPECT_EQ(got.resumeAck.playing, sent.resumeAck.playing);
  }
}

TEST(NetMessage, EveryTruncationAndEveryExtraByteIsRefused) {
  for (const NetMessage& sent : EveryKind()) {
    std::vector<uint8_t> bytes = Encode(sent);
    NetMessage got;
    // Starts at 0 and stops one byte short of the whole message, so each possible cut is tried.
    for (size_t size = 0; size < bytes.size(); ++size)
      EXPECT_FALSE(DecodeNetMessage(bytes.data(), size, &got)) << "kind " << int(sent.kind) << " cut at " << size;
    // One spare byte at the end is enough for a refusal: the length must match exactly, not merely
    // suffice.
    bytes.push_back(0);
    EXPECT_FALSE(DecodeNetMessage(bytes.data(), bytes.size(), &got)) << "kind " << int(sent.kind);
  }
}

// Forged fields: each row spoils one byte of a valid message.
TEST(NetMessage, ForgedFieldsAreRefused) {
  struct Case {
    const char* what;
    int kindIndex;   // into EveryKind()
    // Counted from the start of the encoded message, whose first three bytes are the header with
    // the kind at offset 2.
    size_t offset;
    uint8_t value;
  };
  // The long sums walk the welcome message: 3 for the header, 2 for the protocol, 1 for the
  // version's length, 9 for its characters, 8 for the data hash, 4 for the step length and 4 for
  // the seed. That puts the difficulty at 31, the stage at 32, the input delay at 33 and the join
  // kind at 34. Numbers are stored low byte first, so 0x01 at offset 19 of the resume message adds
  // 2^24 to the record's size. A change to the layout or to the versions in EveryKind() means
  // counting again.
  const Case cases[] = {
      {"wrong magic", 0, 0, 'X'},
      {"unknown kind", 0, 2, 0},
      {"kind past the last", 0, 2, NET_WATCH_ACK + 1},
      {"version longer than allowed", 0, 5, NET_VERSION_MAX + 1},
      {"empty version", 0, 5, 0},
      {"unprintable version", 0, 6, 0x07},
      {"difficulty 3", 1, 3 + 2 + 1 + 9 + 8 + 4 + 4, 3},
      {"stage 0", 1, 3 + 2 + 1 + 9 + 8 + 4 + 4 + 1, 0},
      {"stage 5", 1, 3 + 2 + 1 + 9 + 8 + 4 + 4 + 1, 5},
      {"input delay beyond the window", 1, 3 + 2 + 1 + 9 + 8 + 4 + 4 + 2, NET_INPUTS_MAX},
      {"refusal 0", 2, 3, 0},
      {"refusal past the last", 2, 3, NET_REFUSAL_LAST + 1},
      {"no inputs", 3, 3 + 12, 0},
      {"more inputs than a datagram holds", 3, 3 + 12, NET_INPUTS_MAX + 1},
      {"control 0", 5, 3, 0},
      {"control past the last", 5, 3, NET_CONTROL_LAST + 1},
      {"join kind past the last", 1, 3 + 2 + 1 + 9 + 8 + 4 + 4 + 3, NET_JOIN_KIND_LAST + 1},
      {"a run held back longer than the game", 6, 10, 0xff},
      {"stage 5 to load", 6, 11, 5},
      {"a record of no bytes", 6, 16, 0},
      {"a part larger than any game's", 6, 19, 0x01},
      {"a third part", 7, 3, NET_PART_COUNT},
      {"a chunk beyond the largest part", 7, 7, 0xff},
      {"an empty chunk", 7, 9, 0},
      {"playing neither yes nor no", 8, 15, 2},
      {"held beyond the largest part", 8, 10, 0xff},
      {"no watched steps", 10, 7, 0},
      {"more watched steps than a datagram holds", 10, 7, NET_INPUTS_MAX + 1},
      {"unprintable watcher's version", 9, 6, 0x07},
  };
  const std::vector<NetMessage> kinds = EveryKind();
  for (const Case& c : cases) {
    // Encoded afresh for each row, so that one spoiled byte is the only fault.
    std::vector<uint8_t> bytes = Encode(kinds[c.kindIndex]);
    // Stops a stale offset from writing past the end of the message.
    ASSERT_LT(c.offset, bytes.size()) << c.what;
    bytes[c.offset] = c.value;
    NetMessage got;
    EXPECT_FALSE(DecodeNetMessage(bytes.data(), bytes.size(), &got)) << c.what;
  }
}

TEST(NetMessage, InputsThatWouldPassTheLastStepAreRefused) {
  NetMessage m = EveryKind()[3];
  // Four inputs from here end on UINT32_MAX itself, so the step after the last would wrap to 0.
  // Starting one step earlier, as below, makes that next step UINT32_MAX, which still fits.
  m.inputs.firstStep = UINT32_MAX - 3;
  m.inputs.count = 4;
  std::vector<uint8_t> bytes = Encode(m);
  NetMessage got;
  EXPECT_FALSE(DecodeNetMessage(bytes.data(), bytes.size(), &got));
  m.inputs.firstStep = UINT32_MAX - 4;
  bytes = Encode(m);
  EXPECT_TRUE(DecodeNetMessage(bytes.data(), bytes.size(), &got));
}

// The refusal names both versions only when they differ: "version 1.1.0,
// this game 1.1.0" tells a player nothing.
TEST(NetIdentity, TheFirstDifferenceIsTheRefusalNamingBothVersionsWhenTheyDiffer) {
  const NetIdentity host = Identity("1.1.0");
  struct Case {
    const char* what;
    NetIdentity joiner;
    uint8_t refusal;
    const char* said;   // a part of the words
  };
  NetIdentity sameButVersion = host;
  SetNetVersion(&sameButVersion, "1.0.0");
  NetIdentity otherData = host;
  // Flipping a single bit is enough to count as other data.
  otherData.dataHash ^= 1;
  NetIdentity otherStep = host;
  otherStep.stepMicros = 10000;
  // Copied from the identity with the other version, so two things differ at once. The expected
  // refusal shows that the protocol is compared before the version.
  NetIdentity otherProtocol = sameButVersion;
  otherProtocol.protocol = NET_PROTOCOL + 1;
  const Case cases[] = {
      {"the same game", host, 0, ""},
      {"another version", sameButVersion, NET_REFUSE_VERSION, "another version"},
      {"another data folder", otherData, NET_REFUSE_DATA, "data differ"},
      {"another step", otherStep, NET_REFUSE_STEP, "this game 10000)"},
      {"another protocol and version", otherProtocol, NET_REFUSE_PROTOCOL, "another network protocol"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint8_t refusal = CompareIdentities(host, c.joiner);
    EXPECT_EQ(refusal, c.refusal);
    // 0 means the two fit, so there is no refusal to describe.
    if (refusal == 0) continue;
    const std::string words = DescribeRefusal(refusal, host, c.joiner);
    EXPECT_NE(words.find(c.said), std::string::npos) << words;
    // Whether the versions differ decides if they are named, not which refusal it is: the protocol
    // row differs in version too, so its words must name both.
    const bool differ = std::string(host.version) != c.joiner.version;
    EXPECT_EQ(words.find("1.1.0") != std::string::npos, differ) << words;
    EXPECT_EQ(words.find(c.joiner.version) != std::string::npos, differ) << words;
  }
  // Being busy has nothing to do with versions, so the words leave them out even though these two
  // differ.
  EXPECT_EQ(DescribeRefusal(NET_REFUSE_BUSY, host, sameButVersion), "The host already has a partner.");
}

TEST(NetIdentity, VersionsMustBeShortAndPrintable) {
  NetIdentity identity{};
  EXPECT_TRUE(SetNetVersion(&identity, "1.0.0"));
  EXPECT_FALSE(SetNetVersion(&identity, ""));
  // A space is refused as well, not only control characters.
  EXPECT_FALSE(SetNetVersion(&identity, "1.0 beta"));
  EXPECT_FALSE(SetNetVersion(&identity, std::string(NET_VERSION_MAX + 1, '1')));
  EXPECT_STREQ(identity.version, "1.0.0");   // a refused version leaves the old one
}

}  // namespace
