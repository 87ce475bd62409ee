// Runs the real krtool binary: keygen, sign, verify, and what it does with bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode = -1;  // -1: killed by a signal
  std::string out;
  std::string err;
};

std::string ReadText(const fs::path& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteText(const fs::path& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary) << text;
}

class KrtoolCryptoTest : public testing::Test {
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/krtool_crypto.XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }

  fs::path Path(const std::string& name) const { return m_dir / name; }

  // `arguments` are the words after "krtool", separated by spaces (the test's paths hold none).
  Outcome Run(const std::string& arguments) const
  {
    std::string command = std::string(KRTOOL_PATH) + " " + arguments + " >" + Path("out.txt").string() + " 2>" +
                          Path("err.txt").string() + " </dev/null";
    int status = std::system(command.c_str());
    Outcome outcome;
    if (WIFEXITED(status))
      outcome.exitCode = WEXITSTATUS(status);
    outcome.out = ReadText(Path("out.txt"));
    outcome.err = ReadText(Path("err.txt"));
    return outcome;
  }

  fs::path m_dir;
};

TEST_F(KrtoolCryptoTest, KeygenSignVerifyAndATamperedCopy)
{
  Outcome keygen = Run("keygen " + Path("pub").string() + " --bits 1024");
  ASSERT_EQ(keygen.exitCode, 0) << keygen.err;
  // A 1024-bit PKCS #1 public key is 140 bytes of DER.
  EXPECT_EQ(fs::file_size(Path("pub.pub.der")), 140u);
  struct stat status {};
  ASSERT_EQ(stat(Path("pub.key.der").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0077, 0u) << "the private key is readable by others";

  WriteText(Path("game.version"), "version 1.2.3\nfile a 100\n");
  Outcome sign = Run("sign " + Path("pub.key.der").string() + " " + Path("game.version").string() + " " +
                     Path("game.sig").string());
  ASSERT_EQ(sign.exitCode, 0) << sign.err;
  EXPECT_EQ(fs::file_size(Path("game.sig")), 128u);

  Outcome valid = Run("verify " + Path("pub.pub.der").string() + " " + Path("game.version").string() + " " +
                      Path("game.sig").string());
  EXPECT_EQ(valid.exitCode, 0) << valid.err;
  EXPECT_NE(valid.out.find("signature valid"), std::string::npos) << valid.out;

  WriteText(Path("tampered.version"), "version 1.2.4\nfile a 100\n");
  Outcome tampered = Run("verify " + Path("pub.pub.der").string() + " " + Path("tampered.version").string() + " " +
                         Path("game.sig").string());
  EXPECT_EQ(tampered.exitCode, 1) << tampered.err;
  EXPECT_NE(tampered.out.find("NOT valid"), std::string::npos) << tampered.out;

  Outcome otherKey = Run(std::string("verify ") + KR_DEV_KEY_DIR + "/dev.pub.der " + Path("game.version").string() +
                         " " + Path("game.sig").string());
  EXPECT_EQ(otherKey.exitCode, 1) << otherKey.err;

  // An existing private key is never replaced.
  std::string before = ReadText(Path("pub.key.der"));
  Outcome again = Run("keygen " + Path("pub").string() + " --bits 1024");
  EXPECT_NE(again.exitCode, 0);
  EXPECT_EQ(ReadText(Path("pub.key.der")), before);
}

TEST_F(KrtoolCryptoTest, BadInputGivesOneLineAndAnExitCode)
{
  const std::string dev = KR_DEV_KEY_DIR;
  WriteText(Path("data"), "payload");
  ASSERT_EQ(Run("sign " + dev + "/dev.key.der " + Path("data").string() + " " + Path("data.sig").string()).exitCode,
            0);
  std::string signature = ReadText(Path("data.sig"));
  WriteText(Path("truncated.sig"), signature.substr(0, signature.size() - 1));
  WriteText(Path("empty.sig"), "");
  WriteText(Path("garbage.der"), "not a key at all");
  const std::string data = Path("data").string();

  const struct {
    std::string arguments;
    int exitCode;
  } cases[] = {
      {"verify " + dev + "/dev.pub.der " + data + " " + Path("truncated.sig").string(), 1},
      {"verify " + dev + "/dev.pub.der " + data + " " + Path("empty.sig").string(), 1},
      {"verify " + dev + "/dev.pub.der " + data + " " + Path("missing.sig").string(), 2},
      {"verify " + dev + "/dev.pub.der " + Path("missing").string() + " " + Path("data.sig").string(), 2},
      {"verify " + Path("garbage.der").string() + " " + data + " " + Path("data.sig").string(), 2},
      {"verify " + dev + "/dev.pub.der " + m_dir.string() + " " + Path("data.sig").string(), 2},
      {"verify " + dev + "/dev.pub.der " + data, 2},
      {"sign " + Path("garbage.der").string() + " " + data + " " + Path("out.sig").string(), 2},
      {"sign " + dev + "/dev.pub.der " + data + " " + Path("out.sig").string(), 2},
      {"sign " + dev + "/dev.key.der " + data + " " + Path("no/such/dir/out.sig").string(), 2},
      {"keygen " + Path("k").string() + " --bits 1000", 2},
      {"keygen " + Path("k").string() + " --bits many", 2},
      {"keygen " + Path("k").string() + " --bits", 2},
      {"keygen", 2},
  };
  for (const auto& c : cases) {
    Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments << "\n" << outcome.err;
    if (c.exitCode == 2) {
      EXPECT_EQ(outcome.err.rfind("krtool: ", 0), 0u) << c.arguments << "\n" << outcome.err;
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
  }
  EXPECT_FALSE(fs::exists(Path("out.sig")));
  EXPECT_FALSE(fs::exists(Path("k.key.der")));
}

}  // namespace
