/*
 * Drives copy_blocks directly on scratch files, with each test choosing the handles' access modes
 * to steer the copy into one of its three outcomes.
 */
#include <gtest/gtest.h>

#include <string>

#include "dostools/Lopfront/Lopfront.h"
#include "dostools/dos/FileServices.h"
#include "testing/ScratchFiles.h"

namespace {

using namespace kit::testing;
using lopfront::CopyOutcome;

class CopyBlocksTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  // Holds one full block, since copy_blocks may read up to kBlockSize bytes into it.
  std::string buffer = std::string(lopfront::kBlockSize, '\0');

  CopyOutcome copy(const std::string& from, std::uint8_t from_access, const std::string& to,
                   std::uint8_t to_access, std::int64_t start = 0) {
    auto in = dos::open_file((dir / from).c_str(), from_access);
    auto out = dos::open_file((dir / to).c_str(), to_access);
    EXPECT_TRUE(in.ok() && out.ok());
    dos::seek_file(in.value, start, dos::kSeekFromStart);
    const auto outcome = lopfront::copy_blocks(in.value, out.value, buffer.data());
    dos::close_file(in.value);
    dos::close_file(out.value);
    return outcome;
  }
};

TEST_F(CopyBlocksTest, CopiesFromThePositionToTheEnd) {
  // Bytes left after the seek past the first 5: 0 ends at the first read, 32000 needs a second,
  // empty read to finish, and 100007 takes three full blocks plus 4007.
  for (std::size_t size : {0u, 1u, 31999u, 32000u, 32001u, 64000u, 100007u}) {
    const std::string data = PatternBytes(size + 5, static_cast<unsigned>(size));
    WriteBytes(dir / "src", data);
    WriteBytes(dir / "dst", "");
    EXPECT_EQ(copy("src", dos::kAccessRead, "dst", dos::kAccessWrite, 5), CopyOutcome::Complete);
    EXPECT_EQ(ReadBytes(dir / "dst"), data.substr(5)) << size;
  }
}

TEST_F(CopyBlocksTest, ReportsAReadThatFails) {
  // A handle open for writing only cannot be read.
  WriteBytes(dir / "src", "some bytes");
  WriteBytes(dir / "dst", "");
  EXPECT_EQ(copy("src", dos::kAccessWrite, "dst", dos::kAccessWrite), CopyOutcome::ReadFailed);
  EXPECT_EQ(ReadBytes(dir / "src"), "some bytes");
}

TEST_F(CopyBlocksTest, ReportsAWriteThatFails) {
  WriteBytes(dir / "src", "some bytes");
  WriteBytes(dir / "dst", "");
  // The read succeeds and the write to the read-only handle fails; copy_blocks gives WriteShort
  // for an error as well as for a partial write.
  EXPECT_EQ(copy("src", dos::kAccessRead, "dst", dos::kAccessRead), CopyOutcome::WriteShort);
}

}  // namespace
