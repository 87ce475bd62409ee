// Packets and messages of PlayDock's pipe, as bytes.
#include "launcher/playdock/Messages.h"
#include "launcher/playdock/PacketFraming.h"

#include <gtest/gtest.h>

namespace {
using namespace PDInterCom;

// Builds a packet by hand, so that the expected bytes do not depend on SplitMessage. `sizeAdjust`
// changes the size field and leaves the payload alone: "junk" with -1 claims 3 bytes and still
// carries 4. The size is written low byte first and has to fit 16 bits.
std::string Packet(uint8_t version, uint8_t kind, std::string_view payload, int sizeAdjust = 0)
{
  std::string packet;
  const size_t size = payload.size() + size_t(sizeAdjust);
  packet += char(version);
  packet += char(kind);
  packet += char(size & 0xFF);
  packet += char(size >> 8);
  packet.append(payload);
  return packet;
}

TEST(PlayDockFraming, A40000ByteMessageGoesAsOneFullFragmentAndTheRest)
{
  const std::string message(40000, 'x');
  // 40000 = 32764 + 7236. In the headers 32764 is 0x7FFC, sent as fc 7f, and 7236 is 0x1C44, sent
  // as 44 1c.
  const std::vector<std::string> packets = SplitMessage(message);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].substr(0, 4), std::string("\x02\x01\xfc\x7f", 4)) << "kind 1, 32764 bytes";
  EXPECT_EQ(packets[0].size(), 4u + 32764u);
  EXPECT_EQ(packets[1].substr(0, 4), std::string("\x02\x02\x44\x1c", 4)) << "kind 2, 7236 bytes";
  EXPECT_EQ(packets[1].size(), 4u + 7236u);
}

TEST(PlayDockFraming, AMessageThatFitsIsOneLastFragment)
{
  EXPECT_EQ(SplitMessage("<a />"), (std::vector<std::string>{Packet(2, 2, "<a />")}));
  // Exactly the limit still fits into one packet; no empty last fragment follows it.
  EXPECT_EQ(SplitMessage(std::string(32764, 'y')).size(), 1u);
}

TEST(PlayDockFraming, HelloRecordIsFiveLittleEndianIntegers)
{
  // The payload of 20 bytes (0x14) holds the game id, the project id, two zeros and the process
  // id. The explicit length of 24 is needed because the literal contains zero bytes and would
  // otherwise end at the first.
  const std::string hello = MakeHelloPacket({7, 0x01020304, 0x0A0B0C0D});
  EXPECT_EQ(hello, std::string("\x02\x00\x14\x00"
                               "\x07\x00\x00\x00"
                               "\x04\x03\x02\x01"
                               "\x00\x00\x00\x00"
                               "\x00\x00\x00\x00"
                               "\x0D\x0C\x0B\x0A", 24));
}

TEST(PlayDockFraming, BadPacketsAreIgnoredAndTheMessageGoesOn)
{
  MessageAssembler assembler;
  // Leaves a message half received, so that each bad packet below arrives in the middle of it.
  EXPECT_EQ(assembler.Accept(Packet(2, 1, "<Get")), MessageAssembler::Result::Partial);
  struct Case {
    const char* why;
    std::string packet;
  };
  // Every packet breaks one rule. Those with a payload carry "junk", which would turn up in the
  // finished message if one of them were taken.
  const Case bad[] = {
      {"size says more", Packet(2, 1, "junk", 1)},
      {"size says less", Packet(2, 2, "junk", -1)},
      {"version 1", Packet(1, 2, "junk")},
      {"hello kind from the server", Packet(2, 0, "junk")},
      {"kind 3", Packet(2, 3, "junk")},
      {"shorter than a header", std::string("\x02\x02", 2)},
  };
  for (const Case& c : bad)
    EXPECT_EQ(assembler.Accept(c.packet), MessageAssembler::Result::Ignored) << c.why;
  // "<Get" from before the bad packets and this rest make one message, so none of them added to
  // the text or reset it.
  EXPECT_EQ(assembler.Accept(Packet(2, 2, "PackInfosOut />")), MessageAssembler::Result::Complete);
  EXPECT_EQ(assembler.Take(), "<GetPackInfosOut />");
}

TEST(PlayDockFraming, AMessageThatNeverEndsIsCutAtTheCap)
{
  MessageAssembler assembler;
  // A full fragment of kind 1, which never says that the message is over.
  const std::string fragment = Packet(2, 1, std::string(kMaxFragmentPayload, 'z'));
  size_t accepted = 0;
  MessageAssembler::Result result = MessageAssembler::Result::Partial;
  // Runs until the assembler refuses. Just the fragments it took are added up, so the one that
  // overflows does not count towards the cap.
  while (result == MessageAssembler::Result::Partial) {
    result = assembler.Accept(fragment);
    accepted += result == MessageAssembler::Result::Partial ? kMaxFragmentPayload : 0;
  }
  EXPECT_EQ(result, MessageAssembler::Result::Overflow);
  EXPECT_LE(accepted, kMaxMessageSize);
  // After an overflow the assembler keeps dropping until a last fragment has passed. That fragment
  // is dropped as well, since "tail" belongs to the message that was cut, and the next packet
  // starts a new message.
  EXPECT_EQ(assembler.Accept(fragment), MessageAssembler::Result::Ignored) << "the rest of it is dropped";
  EXPECT_EQ(assembler.Accept(Packet(2, 2, "tail")), MessageAssembler::Result::Ignored) << "up to its end";
  EXPECT_EQ(assembler.Accept(Packet(2, 2, "<next />")), MessageAssembler::Result::Complete);
  EXPECT_EQ(assembler.Take(), "<next />");
}

TEST(PlayDockMessages, RequestsArePrintedAsPlayDockReadsThem)
{
  // The line end is part of each request.
  EXPECT_EQ(MakeGetPackInfos(), "<GetPackInfosIn />\n");
  EXPECT_EQ(MakeTerminate(), "<TerminatePDIn />\n");
  EXPECT_EQ(MakeSetAcceptedBuild(1234), "<SetClientAcceptedBuildIn AcceptedBuild=\"1234\" />\n");
  // A name containing a double quote is put in single quotes, and its ampersand and quote are
  // escaped too.
  EXPECT_EQ(MakeSetPackStates({{"base.pak", 1, -1}, {"a&b\".hires", 0, 0}}),
            "<SetPackStateExIn>\n"
            "    <ps Name=\"base.pak\" Enable=\"1\" Priority=\"-1\" />\n"
            "    <ps Name='a&amp;b&quot;.hires' Enable=\"0\" Priority=\"0\" />\n"  // TinyXML quotes so
            "</SetPackStateExIn>\n");
}

// Records which callbacks ran, in order, and keeps the last values of those whose contents are
// checked. The callbacks from Make hold `this`, so the object must stay in place for as long as
// they are used.
struct Calls {
  std::vector<std::string> m_order;
  PackInfos m_packInfos;
  Progress m_progress;
  SessionParams m_params;
  Callbacks Make()
  {
    Callbacks callbacks;
    callbacks.m_packInfos = [this](const PackInfos& infos) { m_order.push_back("packInfos"); m_packInfos = infos; };
    callbacks.m_progress = [this](const Progress& progress) { m_order.push_back("progress"); m_progress = progress; };
    // Its contents are not kept; the order entry is enough for the test that uses it.
    callbacks.m_newBuildInfo = [this](const PackInfos&) { m_order.push_back("newBuildInfo"); };
    callbacks.m_newBuildDetected = [this](int32_t build, const std::string& info) {
      m_order.push_back("newBuildDetected " + std::to_string(build) + " " + info);
    };
    callbacks.m_networkParams = [this](int32_t down, int32_t up, int32_t connections) {
      m_order.push_back("network " + std::to_string(down) + " " + std::to_string(up) + " " + std::to_string(connections));
    };
    callbacks.m_packagesFileError = [this](int32_t code) { m_order.push_back("packagesFileError " + std::to_string(code)); };
    callbacks.m_params = [this](const SessionParams& params) { m_order.push_back("params"); m_params = params; };
    return callbacks;
  }
};

TEST(PlayDockMessages, PackInfosWithoutProgressCallOnlyThePackInfos)
{
  Calls calls;
  // The two packs differ on purpose: the first has no size attributes, the second has all four.
  ASSERT_TRUE(DispatchMessage(
      "<GetPackInfosOut ApiVersion=\"3\" ServerBuild=\"77\" FullPackSet=\"true\" BuildInfo=\"1.2.3\" "
      "LastServerVerified=\"5000000000\">"
      "<Pack Name=\"base.pak\" ReadyBuild=\"77\" ServerBuild=\"77\" Enabled=\"1\" Priority=\"-1\"/>"
      "<Pack Name=\"x.hires\" ReadyBuild=\"5\" ServerBuild=\"77\" ReadyDone=\"10\" ReadyTotal=\"20\" "
      "DownloadDone=\"30\" DownloadTotal=\"9000000000\"/>"
      "</GetPackInfosOut>",
      calls.Make()));
  // No Progress element inside, so no progress callback, not even with empty values.
  EXPECT_EQ(calls.m_order, (std::vector<std::string>{"packInfos"}));
  const PackInfos& infos = calls.m_packInfos;
  EXPECT_EQ(infos.m_apiVersion, 3);
  EXPECT_EQ(infos.m_serverBuild, 77);
  EXPECT_TRUE(infos.m_fullPackSet);
  EXPECT_EQ(infos.m_buildInfo, "1.2.3");
  // Does not fit 32 bits, nor does the download total of the second pack below.
  EXPECT_EQ(infos.m_lastServerVerified, 5000000000);
  ASSERT_EQ(infos.m_packs.size(), 2u);
  EXPECT_EQ(infos.m_packs[0].m_name, "base.pak");
  EXPECT_TRUE(infos.m_packs[0].m_enabled);
  EXPECT_EQ(infos.m_packs[0].m_priority, -1);
  // Tells a pack sent without sizes from one whose sizes are 0.
  EXPECT_FALSE(infos.m_packs[0].m_hasSizes);
  EXPECT_TRUE(infos.m_packs[1].m_hasSizes);
  EXPECT_EQ(infos.m_packs[1].m_readyBuild, 5);
  EXPECT_EQ(infos.m_packs[1].m_downloadTotal, 9000000000);
}

TEST(PlayDockMessages, EveryReceivedMessageReachesItsCallbacks)
{
  struct Case {
    std::string text;
    std::vector<std::string> calls;
  };
  // A Progress element inside another message is reported before that message's own callback.
  // Packs inside a Progress do not count as pack infos. The network attributes arrive with upload
  // first, but the callback gets download, upload, connections: 1 2 3.
  const Case cases[] = {
      {"<GetPackInfosOut><Progress ReadyDone=\"1\"/></GetPackInfosOut>", {"progress", "packInfos"}},
      {"<GetProgressOut><Progress DownloadRate=\"5\"><Packs ServerBuild=\"3\"/></Progress></GetProgressOut>", {"progress"}},
      {"<NewGameBuildInfoOut ServerBuild=\"3\"/>", {"newBuildInfo"}},
      {"<NewGameBuildDetectedOut NewBuild=\"9\" BuildInfo=\"1.2.4\"><Progress/></NewGameBuildDetectedOut>",
       {"progress", "newBuildDetected 9 1.2.4"}},
      {"<GetNetworkParamsOut UploadRateLimit=\"2\" DownloadRateLimit=\"1\" MaxConnnectionCount=\"3\"/>", {"network 1 2 3"}},
      {"<NotifyPackagesFileErrorOut ErrorCode=\"-7\"/>", {"packagesFileError -7"}},
      {"<SetParams ProcessId=\"123\" ApiVersion=\"3\" LightMode=\"true\" ClientAccepted=\"1\"/>", {"params"}},
  };
  for (const Case& c : cases) {
    // A new recorder for each case, so that no call of the case before is counted.
    Calls calls;
    EXPECT_TRUE(DispatchMessage(c.text, calls.Make())) << c.text;
    EXPECT_EQ(calls.m_order, c.calls) << c.text;
  }
}

TEST(PlayDockMessages, UnknownOrBrokenMessagesCallNothing)
{
  // An unknown element, a cut tag, nothing at all, text without a tag and wrongly nested tags. The
  // result is false in each case, and no callback runs for a part that could still be read.
  for (const char* text : {"<SomethingElseOut/>", "<GetPackInfosOut", "", "plain text", "<a><b></a>"}) {
    Calls calls;
    EXPECT_FALSE(DispatchMessage(text, calls.Make())) << text;
    EXPECT_TRUE(calls.m_order.empty()) << text;
  }
}

}  // namespace
