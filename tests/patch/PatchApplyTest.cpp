// Patches made from one release tree to the next and applied to an installation: the result is the next
// release exactly, and every kind of bad input is refused before the installation changes.
#include "patch/Journal.h"
#include "patch/PatchApplier.h"
#include "patch/PatchFormat.h"
#include "patch/PatchMaker.h"
#include "patch/ZstdFrames.h"
#include "tests/patch/ReleaseChainTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace {

// Each test works on its own copy of a release in m_installation, which gtest creates anew with
// the fixture. The release trees and the patches between them are only read, and damaged variants
// are written elsewhere.
class PatchApplyTest : public ReleaseChainTest {
protected:
  // Pairs the patch that starts at release `from` with the version file of the release it leads
  // to: Entry(1) is the patch from 1 to 2 with the version file of release 2.
  static Patch::PatchEntry Entry(int from)
  {
    return {Release(from + 1) / GameTree::kVersionFile, {PatchPath(from)}};
  }

  void Install(int release) { CopyTree(Release(release).Root(), m_installation.Root()); }
  Patch::ApplyResult Apply(const Patch::PatchEntry& entry)
  {
    return Patch::ApplyPatchEntry(m_installation.Root(), entry, nullptr);
  }
  // The installation is `release`, whole, with no leftovers of an application.
  void ExpectRelease(int release) { ReleaseChainTest::ExpectRelease(m_installation.Root(), release); }

  GameTree m_installation;
};

TEST_F(PatchApplyTest, BringsAnInstallationThroughEachReleaseExactly)
{
  Install(1);
  m_installation.Write("Personal/player.cfg", "the player's own file");
  // The patches are applied in order, 1 to 2 and then 2 to 3, because each one accepts only the
  // version it was made from.
  for (int from = 1; from <= 2; ++from) {
    const Patch::ApplyResult result = Apply(Entry(from));
    ASSERT_EQ(result.m_outcome, Patch::ApplyResult::Applied) << result.m_error;
    EXPECT_EQ(result.m_version, ReleaseVersion(from + 1));
    EXPECT_EQ(DescribeInstallation(m_installation.Root()), DescribeInstallation(Release(from + 1).Root()));
  }
  EXPECT_EQ(ReadWholeFile(m_installation / "Personal/player.cfg"), "the player's own file");
  ExpectRelease(3);

  // An entry the installation already has is passed over.
  EXPECT_EQ(Apply(Entry(2)).m_outcome, Patch::ApplyResult::AlreadyApplied);
  ExpectRelease(3);
}

TEST_F(PatchApplyTest, APatchForAnotherVersionIsRefused)
{
  Install(1);
  // Version file and patch belong together here, both leading to release 3, so the installed
  // version is the only thing that does not fit. The error has to name it, 1.0.1.
  const Patch::ApplyResult result = Apply({Release(3) / GameTree::kVersionFile, {PatchPath(2)}});
  EXPECT_EQ(result.m_outcome, Patch::ApplyResult::Failed);
  EXPECT_NE(result.m_error.find("1.0.1"), std::string::npos) << result.m_error;
  ExpectRelease(1);
}

// Where the payloads of the first delta and the first whole file of a patch begin, and their sizes.
struct PayloadPlaces {
  // Offsets count from the start of the patch file. A size of 0 means that no such record has been
  // found yet.
  uint64_t m_delta = 0, m_deltaSize = 0, m_whole = 0, m_wholeSize = 0;
};

PayloadPlaces FindPayloads(const std::string& path)
{
  PayloadPlaces places;
  Patch::PatchReader reader;
  std::string error;
  EXPECT_TRUE(reader.Open(path, error)) << error;
  Patch::PatchRecord record;
  // Next reads a record up to its payload, so BytesRead() is then the offset of the payload's
  // first byte. The payloads are not read here; the following call goes on past them.
  while (reader.Next(record, error) && record.m_kind != Patch::RecordKind::kEnd) {
    if (record.m_kind == Patch::RecordKind::kDelta && places.m_deltaSize == 0)
      places = {reader.BytesRead(), record.m_payloadSize, places.m_whole, places.m_wholeSize};
    // Payloads of 100 bytes or less are passed over, so that a cut 10 bytes in, or a flip in the
    // middle, lands well inside the payload.
    if (record.m_kind == Patch::RecordKind::kWholeFile && record.m_payloadSize > 100 && places.m_wholeSize == 0) {
      places.m_whole = reader.BytesRead();
      places.m_wholeSize = record.m_payloadSize;
    }
  }
  // Without both records the sizes would stay 0 and the damage would land in arbitrary places of
  // the file.
  EXPECT_GT(places.m_deltaSize, 0u);
  EXPECT_GT(places.m_wholeSize, 0u);
  return places;
}

// Damage in a patch's data stops the application with the installation untouched.
TEST_F(PatchApplyTest, ATamperedPatchIsRefusedAndNothingChanges)
{
  const std::vector<uint8_t> original = ReadBytes(PatchPath(1));
  const PayloadPlaces places = FindPayloads(PatchPath(1));
  // The delta record's base MD5 ends 20 bytes before its payload size field.
  const size_t baseMd5 = size_t(places.m_delta) - 8 - 8 - 4 - 3;
  struct Case {
    const char* what;
    size_t at;  // a byte to flip, or the length to cut to
    bool cut;
  } cases[] = {
      {"delta payload", size_t(places.m_delta + places.m_deltaSize / 2), false},
      {"delta payload end", size_t(places.m_delta + places.m_deltaSize - 1), false},
      {"whole file payload", size_t(places.m_whole + places.m_wholeSize / 2), false},
      {"delta's old file checksum", baseMd5, false},
      {"cut before the end record", original.size() - 3, true},
      {"cut in a payload", size_t(places.m_whole + 10), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts again from the undamaged bytes. A cut shortens the file; a flip inverts a
    // single bit, so the byte is sure to differ while the length stays the same.
    std::vector<uint8_t> bytes = original;
    if (c.cut)
      bytes.resize(c.at);
    else
      bytes[c.at] ^= 0x10;
    // The damaged copy goes to the scratch folder, which leaves the patch at PatchPath(1) whole
    // for the other tests.
    const std::string tampered = Scratch() / "tampered.patch";
    WriteBytes(tampered, bytes);
    Install(1);
    const Patch::ApplyResult result = Apply({Release(2) / GameTree::kVersionFile, {tampered}});
    EXPECT_EQ(result.m_outcome, Patch::ApplyResult::Failed);
    EXPECT_FALSE(result.m_error.empty());
    ExpectRelease(1);
  }
}

TEST_F(PatchApplyTest, AVersionFileWithABadSignatureIsRefused)
{
  GameTree forged;
  std::vector<uint8_t> bytes = ReadBytes(Release(2) / GameTree::kVersionFile);
  bytes[bytes.size() - 10] ^= 1;
  WriteBytes(forged / GameTree::kVersionFile, bytes);
  Install(1);
  // The patch is the good one, so only the version file can be the reason for the refusal. Looking
  // for "signed" in the error shows that the signature check stopped it and not some later
  // comparison.
  const Patch::ApplyResult result = Apply({forged / GameTree::kVersionFile, {PatchPath(1)}});
  EXPECT_EQ(result.m_outcome, Patch::ApplyResult::Failed);
  EXPECT_NE(result.m_error.find("signed"), std::string::npos) << result.m_error;
  ExpectRelease(1);
}

TEST_F(PatchApplyTest, AChangedOldFileStopsTheDeltaBeforeAnythingChanges)
{
  Install(1);
  m_installation.ChangeByte("Data/textures.pak", 5000);
  // Taken after the byte was changed: the installation is no longer release 1 exactly, so
  // ExpectRelease(1) could not be used to show that nothing else changed.
  const std::string before = DescribeInstallation(m_installation.Root());
  const Patch::ApplyResult result = Apply(Entry(1));
  EXPECT_EQ(result.m_outcome, Patch::ApplyResult::Failed);
  EXPECT_NE(result.m_error.find("Data/textures.pak"), std::string::npos) << result.m_error;
  EXPECT_EQ(DescribeInstallation(m_installation.Root()), before);
  EXPECT_FALSE(fs::exists(Patch::StagingFolder(m_installation.Root())));
}

// Hand-made patches with one bad record each; the start version's tree is installed.
class CraftedPatchTest : public PatchApplyTest {
protected:
  // Builds a patch that is well formed except for its one record. Its header leads from release 1
  // to 2, as the installed tree and the version file expect, so a refusal has to come from the
  // record. The payload is used only for kinds that carry one.
  std::string Craft(const Patch::PatchRecord& bad, std::string_view payload = {})
  {
    const std::string path = Scratch() / "crafted.patch";
    Patch::PatchWriter writer;
    std::string error;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this method
    // returns the path.
    EXPECT_TRUE(writer.Create(path, {ReleaseVersion(1), ReleaseVersion(2)}, error)) << error;
    if (bad.HasPayload()) {
      EXPECT_TRUE(writer.BeginPayloadRecord(bad, error)) << error;
      // The frame is written straight to the writer's descriptor, so it has to come between
      // BeginPayloadRecord and EndPayload.
      EXPECT_TRUE(Patch::WriteFrame(writer.Descriptor(),
                                    {reinterpret_cast<const uint8_t*>(payload.data()), payload.size()}, {}, 1,
                                    error))
          << error;
      EXPECT_TRUE(writer.EndPayload(error)) << error;
    } else {
      EXPECT_TRUE(writer.AddRecord(bad, error)) << error;
    }
    // The patch is finished properly, since one without its end would be refused as cut before the
    // bad record proved anything.
    EXPECT_TRUE(writer.Finish(error)) << error;
    return path;
  }
};

TEST_F(CraftedPatchTest, NamesOutsideTheGameOrUnlistedAreRefused)
{
  using Patch::RecordKind;
  const auto record = [](RecordKind kind, std::string name, std::string base = {}) {
    Patch::PatchRecord r;
    r.m_kind = kind;
    r.m_name = std::move(name);
    r.m_baseName = std::move(base);
    // Matches the five bytes of "hello" that every case passes as payload, so the size gives no
    // other reason to refuse the record.
    r.m_newSize = 5;
    return r;
  };
  // The first six names or bases lead out of the game's folder. The others are acceptable as names
  // and have to be refused for what they refer to: a file the new release does not list, a
  // player's file, a file the new release keeps, and the version file.
  struct Case {
    const char* what;
    Patch::PatchRecord record;
  } cases[] = {
      {"file climbing out", record(RecordKind::kWholeFile, "../escaped.txt")},
      {"file deep climbing out", record(RecordKind::kWholeFile, "Data/../../escaped.txt")},
      {"absolute file", record(RecordKind::kWholeFile, "/tmp/kr-escaped.txt")},
      {"delta base climbing out", record(RecordKind::kDelta, "bin/game.exe", "../outside.bin")},
      {"deletion climbing out", record(RecordKind::kDelete, "../victim.txt")},
      {"folder climbing out", record(RecordKind::kMakeFolder, "../newfolder")},
      {"unlisted file", record(RecordKind::kWholeFile, "Data/unlisted.txt")},
      {"deletion of a player's file", record(RecordKind::kDelete, "Personal/player.cfg")},
      {"deletion of a kept file", record(RecordKind::kDelete, "bin/game.exe")},
      {"the version file itself", record(RecordKind::kWholeFile, std::string(GameTree::kVersionFile))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install(1);
    // The player's file has to exist, or the case that deletes it would have nothing to delete.
    m_installation.Write("Personal/player.cfg", "mine");
    const std::string before = DescribeInstallation(m_installation.Root());
    const std::string crafted = Craft(c.record, "hello");
    const Patch::ApplyResult result = Apply({Release(2) / GameTree::kVersionFile, {crafted}});
    EXPECT_EQ(result.m_outcome, Patch::ApplyResult::Failed);
    EXPECT_FALSE(result.m_error.empty());
    EXPECT_EQ(DescribeInstallation(m_installation.Root()), before);
    // The comparison above looks at the installation's own folder, so files that would have landed
    // outside it are looked for by name.
    EXPECT_FALSE(fs::exists(m_installation / "../escaped.txt"));
    EXPECT_FALSE(fs::exists("/tmp/kr-escaped.txt"));
  }
}

}  // namespace

namespace {

// The installation on a small tmpfs (mounting needs root; the test is skipped without it) with room for
// little more than itself: staging runs out of space, the application fails cleanly and the old version
// stays whole.
TEST_F(PatchApplyTest, AFullDiskDuringStagingLeavesTheOldVersionIntact)
{
  GameTree mountPoint;
  const std::string root = mountPoint / "game";
  fs::create_directories(root);
  if (std::system(("mount -t tmpfs -o size=8m tmpfs " + root + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  // The destructor also runs when an ASSERT below returns early. Being declared after mountPoint,
  // this object is destroyed first, so the tmpfs is unmounted before the folder that holds it is
  // cleaned up.
  struct Unmount {
    std::string m_root;
    ~Unmount() { std::system(("umount " + m_root).c_str()); }
  } unmount{root};

  CopyTree(Release(1).Root(), root);
  struct statvfs space {};
  ASSERT_EQ(::statvfs(root.c_str(), &space), 0);
  // f_bavail counts blocks of f_frsize bytes, so the product is the free space in bytes.
  const uint64_t freeBytes = uint64_t(space.f_bavail) * space.f_frsize;
  // Keeps the unsigned subtraction below from wrapping round, and leaves a filler of more than
  // 50000 bytes.
  ASSERT_GT(freeBytes, 200000u);
  // Leaves about 150000 bytes free whatever the release takes up: with 5000000 free, the filler is
  // 4850000 bytes long. That is too little for the staged files, so the failure comes during
  // staging.
  WriteBytes(root + "/Personal/filler.bin", std::string(freeBytes - 150000, 'f'));
  const std::string before = DescribeInstallation(root);

  const Patch::ApplyResult result = Patch::ApplyPatchEntry(root, Entry(1), nullptr);
  EXPECT_EQ(result.m_outcome, Patch::ApplyResult::Failed);
  // The system's own text for a full disk, which shows that the application failed for this reason
  // and no other.
  EXPECT_NE(result.m_error.find("No space"), std::string::npos) << result.m_error;
  EXPECT_EQ(DescribeInstallation(root), before);
  EXPECT_EQ(FullCheckProblem(root + "/"), "");
  // Staging failed before a journal was written, so there is nothing for a later run to finish.
  // The staging folder must be gone as well, since it would go on taking up the space that ran
  // out.
  EXPECT_FALSE(Patch::HasUnfinishedCommit(root));
  EXPECT_FALSE(fs::exists(Patch::StagingFolder(root)));

  // With room again the same entry applies.
  fs::remove(root + "/Personal/filler.bin");
  const Patch::ApplyResult retried = Patch::ApplyPatchEntry(root, Entry(1), nullptr);
  EXPECT_EQ(retried.m_outcome, Patch::ApplyResult::Applied) << retried.m_error;
  EXPECT_EQ(DescribeInstallation(root), DescribeInstallation(Release(2).Root()));
}

}  // namespace
