// Runs the real krtool binary: keygen, sign, verify, and what it does with bad input.
#include "tests/io/TempFolder.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TestSupport::ProcessOutcome;
using Args = std::vector<std::string>;

const std::string kDevKeys = KR_DEV_KEY_DIR;

class KrtoolCryptoTest : public testing::Test {
protected:
  std::string Path(const std::string& name) const { return (m_dir / name).string(); }

  // `args` are the words after "krtool".
  static ProcessOutcome Krtool(Args args)
  {
    args.insert(args.begin(), KRTOOL_PATH);
    return TestSupport::RunProcess(args);
  }

  TempFolder m_dir;
};

TEST_F(KrtoolCryptoTest, KeygenSignVerifyAndATamperedCopy)
{
  ProcessOutcome keygen = Krtool({"keygen", Path("pub"), "--bits", "1024"});
  ASSERT_EQ(keygen.m_exitCode, 0) << keygen.m_err;
  // A 1024-bit PKCS #1 public key is 140 bytes of DER.
  EXPECT_EQ(fs::file_size(Path("pub.pub.der")), 140u);
  struct stat status {};
  ASSERT_EQ(stat(Path("pub.key.der").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0077, 0u) << "the private key is readable by others";

  m_dir.WriteFile("game.version", "version 1.2.3\nfile a 100\n");
  ProcessOutcome sign = Krtool({"sign", Path("pub.key.der"), Path("game.version"), Path("game.sig")});
  ASSERT_EQ(sign.m_exitCode, 0) << sign.m_err;
  EXPECT_EQ(fs::file_size(Path("game.sig")), 128u);

  ProcessOutcome valid = Krtool({"verify", Path("pub.pub.der"), Path("game.version"), Path("game.sig")});
  EXPECT_EQ(valid.m_exitCode, 0) << valid.m_err;
  EXPECT_NE(valid.m_out.find("signature valid"), std::string::npos) << valid.m_out;

  m_dir.WriteFile("tampered.version", "version 1.2.4\nfile a 100\n");
  ProcessOutcome tampered = Krtool({"verify", Path("pub.pub.der"), Path("tampered.version"), Path("game.sig")});
  EXPECT_EQ(tampered.m_exitCode, 1) << tampered.m_err;
  EXPECT_NE(tampered.m_out.find("NOT valid"), std::string::npos) << tampered.m_out;

  ProcessOutcome otherKey = Krtool({"verify", kDevKeys + "/dev.pub.der", Path("game.version"), Path("game.sig")});
  EXPECT_EQ(otherKey.m_exitCode, 1) << otherKey.m_err;

  // An existing private key is never replaced.
  const std::string before = ReadWholeFile(Path("pub.key.der"));
  EXPECT_NE(Krtool({"keygen", Path("pub"), "--bits", "1024"}).m_exitCode, 0);
  EXPECT_EQ(ReadWholeFile(Path("pub.key.der")), before);
}

TEST_F(KrtoolCryptoTest, BadInputGivesOneLineAndAnExitCode)
{
  const std::string devKey = kDevKeys + "/dev.key.der";
  const std::string devPub = kDevKeys + "/dev.pub.der";
  m_dir.WriteFile("data", "payload");
  ASSERT_EQ(Krtool({"sign", devKey, Path("data"), Path("data.sig")}).m_exitCode, 0);
  const std::string signature = ReadWholeFile(Path("data.sig"));
  m_dir.WriteFile("truncated.sig", signature.substr(0, signature.size() - 1));
  m_dir.WriteFile("empty.sig", "");
  m_dir.WriteFile("garbage.der", "not a key at all");
  const std::string data = Path("data");

  const struct {
    Args args;
    int exitCode;
  } cases[] = {
      {{"verify", devPub, data, Path("truncated.sig")}, 1},
      {{"verify", devPub, data, Path("empty.sig")}, 1},
      {{"verify", devPub, data, Path("missing.sig")}, 2},
      {{"verify", devPub, Path("missing"), Path("data.sig")}, 2},
      {{"verify", Path("garbage.der"), data, Path("data.sig")}, 2},
      {{"verify", devPub, m_dir.Path().string(), Path("data.sig")}, 2},
      {{"verify", devPub, data}, 2},
      {{"sign", Path("garbage.der"), data, Path("out.sig")}, 2},
      {{"sign", devPub, data, Path("out.sig")}, 2},
      {{"sign", devKey, data, Path("no/such/dir/out.sig")}, 2},
      {{"keygen", Path("k"), "--bits", "1000"}, 2},
      {{"keygen", Path("k"), "--bits", "many"}, 2},
      {{"keygen", Path("k"), "--bits"}, 2},
      {{"keygen"}, 2},
  };
  for (const auto& c : cases) {
    const ProcessOutcome outcome = Krtool(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args) + "\n" + outcome.m_err);
    EXPECT_EQ(outcome.m_exitCode, c.exitCode);
    if (c.exitCode == 2) {
      EXPECT_EQ(outcome.m_err.rfind("krtool: ", 0), 0u);
      EXPECT_EQ(std::count(outcome.m_err.begin(), outcome.m_err.end(), '\n'), 1);
    }
  }
  EXPECT_FALSE(fs::exists(Path("out.sig")));
  EXPECT_FALSE(fs::exists(Path("k.key.der")));
}

}  // namespace
