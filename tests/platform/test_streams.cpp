// Streams, little-endian helpers and the atomic file writer.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/core/Classes.h"

using namespace qv;
namespace fs = std::filesystem;

namespace {

std::string freshDir(const char* name) {
  const std::string d = std::string(QV_BINARY_DIR) + "/" + name + "/";
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

size_t fileCount(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(StreamTest, MemoryStreamReadsWritesAndSeeks) {
  TMemoryStream m;
  m.WriteLE<uint16_t>(0x1234);
  m.WriteLE<int32_t>(-2);
  m.WriteLE<double>(1.5);
  m.WriteString("xyz");
  EXPECT_EQ(m.Size(), 2 + 4 + 8 + 3);
  EXPECT_EQ(std::string(m.View().substr(0, 6)), std::string("\x34\x12\xFE\xFF\xFF\xFF", 6));
  m.SetPosition(0);
  EXPECT_EQ(m.ReadLE<uint16_t>(), 0x1234);
  EXPECT_EQ(m.ReadLE<int32_t>(), -2);
  EXPECT_EQ(m.ReadLE<double>(), 1.5);
  EXPECT_EQ(m.ReadBytes(3), "xyz");
  EXPECT_EQ(m.Remaining(), 0);
  // Reading past the end: Read returns what is there, the Buffer forms raise.
  char b[4];
  EXPECT_EQ(m.Read(b, 4), 0);
  try {
    m.ReadBuffer(b, 1);
    ADD_FAILURE();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  m.Seek(-3, soEnd);
  EXPECT_THROW(m.ReadBytes(4), EReadError)
      << "a length beyond the data is refused before allocating";
  EXPECT_THROW(m.ReadBytes(int64_t(1) << 60), EReadError);
  EXPECT_THROW(m.Seek(-100, soCurrent), EStreamError);
  // Writing past the end grows the stream with zeros.
  m.Seek(20, soBeginning);
  m.WriteString("!");
  EXPECT_EQ(m.Size(), 21);
  EXPECT_EQ(m.Memory()[18], 0);
  m.SetSize(4);
  EXPECT_EQ(m.Position(), 4);
}

TEST(StreamTest, LittleEndianHelpersOnBytes) {
  uint8_t buf[8];
  writeLE<uint32_t>(buf, 0x01020304u);
  EXPECT_EQ(buf[0], 4);
  EXPECT_EQ(buf[3], 1);
  EXPECT_EQ(readLE<uint32_t>(buf), 0x01020304u);
  writeLE<int16_t>(buf, -2);
  EXPECT_EQ(readLE<int16_t>(buf), -2);
  writeLE<float>(buf, 0.25f);
  EXPECT_EQ(readLE<float>(buf), 0.25f);
  writeLE<uint64_t>(buf, 0x0807060504030201ull);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(buf[i], i + 1);
  std::string s;
  appendLE<uint16_t>(s, 0xABCD);
  EXPECT_EQ(s, "\xCD\xAB");
}

TEST(StreamTest, CopyFromAndFileStreams) {
  const std::string dir = freshDir("streams-tmp");
  TMemoryStream src("hello world");
  {
    TFileStream f(dir + "out.bin", fmCreate);
    src.SetPosition(6);
    EXPECT_EQ(f.CopyFrom(src, 5), 5);
    EXPECT_EQ(f.CopyFrom(src, 0), 11) << "count 0 copies the whole source";
    EXPECT_EQ(f.Size(), 16);
  }
  EXPECT_EQ(readFileBytes(dir + "out.bin"), "worldhello world");
  {
    TFileStream f(dir + "out.bin", fmOpenReadWrite);
    f.Seek(0, soEnd);
    f.WriteString("!");
    f.SetSize(5);
  }
  TMemoryStream back;
  back.LoadFromFile(dir + "out.bin");
  EXPECT_EQ(back.View(), "world");

  struct Case {
    std::string path;
    unsigned mode;
    std::string message;
  } cases[] = {
      {dir + "none.bin", fmOpenRead,
       "Cannot open file \"" + dir + "none.bin\". No such file or directory"},
      {dir, fmOpenRead, "Cannot open file \"" + dir + "\". Is a directory"},
      {dir + "no/such/dir.bin", fmCreate,
       "Cannot create file \"" + dir + "no/such/dir.bin\". No such file or directory"},
  };
  for (const auto& c : cases) {
    try {
      TFileStream f(c.path, c.mode);
      ADD_FAILURE() << c.path;
    } catch (const EFileStreamError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_THROW(readFileBytes(dir + "none.bin"), EFOpenError);
}

TEST(AtomicWriteTest, ReplacesTheFileAndKeepsItsPermissions) {
  const std::string dir = freshDir("atomic-tmp");
  const std::string path = dir + "doc.txt";
  writeFileAtomic(path, "one");
  ::chmod(path.c_str(), 0640);
  writeFileAtomic(path, "two");
  EXPECT_EQ(readFileBytes(path), "two");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(fileCount(dir), 1u) << "no temporary file is left behind";

  // Saving through a symbolic link updates the link's target.
  fs::create_symlink("doc.txt", dir + "link.txt");
  writeFileAtomic(dir + "link.txt", "three");
  EXPECT_TRUE(fs::is_symlink(dir + "link.txt"));
  EXPECT_EQ(readFileBytes(path), "three");
}

TEST(AtomicWriteTest, AFailedSaveLeavesTheOldFile) {
  const std::string dir = freshDir("atomic-fail-tmp");
  const std::string path = dir + "doc.txt";
  writeFileAtomic(path, "old contents");

  // The disk "fills up" half way: a file size limit makes the write fail.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool raised = false;
  try {
    writeFileAtomic(path, std::string(5000, 'x'));
  } catch (const EWriteError& e) {
    raised = true;
    EXPECT_NE(e.Message().find("Cannot write file \"" + path + "\"."), std::string::npos)
        << e.Message();
  }
  // The streams name the file and the system's reason, as the saves do:
  // the target of the atomic stream, the file of the plain one.
  std::string streamMessage, fileMessage;
  try {
    TAtomicFileStream s(path);
    s.WriteString(std::string(5000, 'y'));
    s.Commit();
  } catch (const EWriteError& e) {
    streamMessage = e.Message();
  }
  try {
    TFileStream f(dir + "plain.bin", fmCreate);
    f.WriteString(std::string(5000, 'z'));
  } catch (const EWriteError& e) {
    fileMessage = e.Message();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_TRUE(raised);
  EXPECT_EQ(streamMessage, "Cannot write file \"" + path + "\". File too large");
  EXPECT_EQ(fileMessage, "Cannot write file \"" + dir + "plain.bin\". File too large");
  EXPECT_EQ(readFileBytes(path), "old contents");
  fs::remove(dir + "plain.bin");
  EXPECT_EQ(fileCount(dir), 1u);

  // A folder in the way, and a missing folder.
  fs::create_directories(dir + "sub");
  EXPECT_THROW(writeFileAtomic(dir + "sub", "x"), EFCreateError);
  EXPECT_TRUE(fs::is_directory(dir + "sub"));
  EXPECT_THROW(writeFileAtomic(dir + "missing/doc.txt", "x"), EFCreateError);
}

// A file whose mode forbids writing is not replaced by a save, although the
// folder would let the rename through. The process may be root, which
// access(2) lets write anything: the files here belong to the process, so
// their owner bits decide for root too.
TEST(AtomicWriteTest, ReadOnlyFilesAreRefusedAndKept) {
  const std::string dir = freshDir("atomic-readonly-tmp");
  struct Case {
    mode_t mode;
    bool refused;
  };
  const Case cases[] = {{0444, true}, {0400, true},  {0000, true}, {0555, true},
                        {0044, true}, {0644, false}, {0200, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode);
    for (const bool streamed : {false, true}) {
      const std::string path = dir + "doc.txt";
      fs::remove(path);
      writeFileAtomic(path, "old contents");
      ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
      std::string message;
      try {
        if (streamed) {
          TAtomicFileStream s(path);
          s.WriteString("new contents");
          s.Commit();
        } else {
          writeFileAtomic(path, "new contents");
        }
      } catch (const EFCreateError& e) {
        message = e.Message();
      }
      ::chmod(path.c_str(), 0600);
      if (c.refused) {
        EXPECT_EQ(message, "Cannot create file \"" + path + "\". Permission denied");
        EXPECT_EQ(readFileBytes(path), "old contents");
      } else {
        EXPECT_EQ(message, "");
        EXPECT_EQ(readFileBytes(path), "new contents");
      }
      EXPECT_EQ(fileCount(dir), 1u) << "no temporary file is left behind";
    }
  }
  // A read-only file reached through a symbolic link is refused as well.
  const std::string target = dir + "doc.txt";
  ::chmod(target.c_str(), 0444);
  fs::create_symlink("doc.txt", dir + "link.txt");
  EXPECT_THROW(writeFileAtomic(dir + "link.txt", "x"), EFCreateError);
  ::chmod(target.c_str(), 0600);
  EXPECT_TRUE(fs::is_symlink(dir + "link.txt"));
}

TEST(AtomicWriteTest, StreamWithoutCommitChangesNothing) {
  const std::string dir = freshDir("atomic-stream-tmp");
  const std::string path = dir + "doc.bin";
  writeFileAtomic(path, "keep");
  try {
    TAtomicFileStream s(path);
    s.WriteString("partial");
    throw std::runtime_error("writer failed half way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(readFileBytes(path), "keep");
  EXPECT_EQ(fileCount(dir), 1u);
  {
    TAtomicFileStream s(path);
    s.WriteLE<uint32_t>(7);
    s.Seek(0, soBeginning);
    s.WriteLE<uint8_t>(9);
    s.Commit();
    EXPECT_THROW(s.Commit(), EWriteError);
  }
  EXPECT_EQ(readFileBytes(path), std::string("\x09\0\0\0", 4));
}

// Opens each special file every way a program opens a file, in a child
// process held to 256 MB and 20 seconds; returns 0 when each was refused
// with its reason, else 1 (the child ends by a signal when an open waits
// or a read runs without end).
int RefusedInAChild(const std::string& dir, const std::string& fifo) {
  ::alarm(20);
  rlimit data{256u << 20, 256u << 20};
  ::setrlimit(RLIMIT_DATA, &data);
  struct Case {
    std::string path, reason;
  };
  const Case cases[] = {{"/dev/zero", "Not a regular file"},
                        {"/dev/null", "Not a regular file"},
                        {fifo, "Not a regular file"},
                        {dir, "Is a directory"}};
  int wrong = 0;
  auto expect = [&](const std::string& path, const std::string& reason, auto&& open) {
    try {
      open();
      std::fprintf(stderr, "%s was read\n", path.c_str());
      ++wrong;
    } catch (const EFOpenError& e) {
      if (e.Message() != "Cannot open file \"" + path + "\". " + reason) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        ++wrong;
      }
    }
  };
  for (const Case& c : cases) {
    expect(c.path, c.reason, [&] { readFileBytes(c.path); });
    expect(c.path, c.reason, [&] { readFileBytes(c.path, 1 << 20); });
    expect(c.path, c.reason, [&] { TFileStream f(c.path, fmOpenRead); });
    expect(c.path, c.reason, [&] {
      TStringList l;
      l.LoadFromFile(c.path);
    });
    expect(c.path, c.reason, [&] {
      TMemoryStream m;
      m.LoadFromFile(c.path);
    });
  }
  return wrong == 0 ? 0 : 1;
}

// Nothing but a regular file is read: a device never ends (/dev/zero) and
// a pipe without a writer never delivers, so either would hang a program
// or fill its memory. Each is refused at once, with the reason. The checks
// run in a child process held to 256 MB and 20 seconds, so that a reader
// that waits or reads without end fails the test instead of the machine.
TEST(SpecialFileTest, DevicesPipesAndFoldersAreRefusedWithoutWaiting) {
  const std::string dir = freshDir("special-tmp");
  const std::string fifo = dir + "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EXIT(std::_Exit(RefusedInAChild(dir, fifo)), testing::ExitedWithCode(0), "");

  // A save does not replace a pipe (nor a device) with a file of its own.
  for (const bool streamed : {false, true}) {
    try {
      if (streamed) {
        TAtomicFileStream f(fifo);
        f.Commit();
      } else {
        writeFileAtomic(fifo, "x");
      }
      ADD_FAILURE() << "saved over the pipe";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "Cannot create file \"" + fifo + "\". Not a regular file");
    }
    struct stat st;
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
  EXPECT_EQ(fileCount(dir), 1u);
}

// A file larger than the memory there is, or than a reader's own limit, is
// refused before it is read, with its size and the memory left.
TEST(SpecialFileTest, AFileLargerThanTheLimitIsRefused) {
  const std::string dir = freshDir("limit-tmp");
  const std::string path = dir + "big.txt";
  writeFileAtomic(path, std::string(3u << 20, 'x'));
  EXPECT_EQ(readFileBytes(path, 3u << 20).size(), 3u << 20);
  try {
    readFileBytes(path, 2u << 20);
    ADD_FAILURE();
  } catch (const EOutOfMemory& e) {
    EXPECT_EQ(e.Message(), "File \"" + path +
                               "\" is too large to open: it holds 3 MB, and only 2 MB of memory "
                               "are available!");
  }
  SetMemoryAvailableLimit(12345);
  EXPECT_EQ(MemoryAvailable(), 12345u);
  SetMemoryAvailableLimit(0);
  EXPECT_GT(MemoryAvailable(), 12345u);
}

// The temporary file of a save sits next to the target under a longer
// name; it is cut short where the file system would refuse it, so every
// name that the file system takes can be saved (255 bytes on most).
TEST(AtomicWriteTest, NamesAsLongAsTheFileSystemTakesAreSaved) {
  const std::string dir = freshDir("atomic-long-tmp");
  const long most = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  ASSERT_GT(most, 20);
  std::string accented;
  while (static_cast<long>(accented.size()) + 2 <= most) accented += "\xC3\xA9";  // e acute
  const std::string names[] = {std::string(static_cast<size_t>(most) - 12, 'a'),
                               std::string(static_cast<size_t>(most) - 11, 'b'),
                               std::string(static_cast<size_t>(most) - 1, 'c'),
                               std::string(static_cast<size_t>(most), 'd'), accented};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    const std::string path = dir + name;
    writeFileAtomic(path, "first");
    EXPECT_EQ(readFileBytes(path), "first");
    {
      TAtomicFileStream f(path);
      f.WriteString("second");
      f.Commit();
    }
    EXPECT_EQ(readFileBytes(path), "second");
    fs::remove(path);
    EXPECT_EQ(fileCount(dir), 0u) << "no temporary file is left behind";
  }
  // A name longer than the file system takes stays refused.
  EXPECT_THROW(writeFileAtomic(dir + std::string(static_cast<size_t>(most) + 1, 'e'), "x"),
               EFCreateError);
}

}  // namespace
