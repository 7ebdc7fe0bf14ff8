// Disk files only: the shared check and the whole-file reader and writer on
// paths that name devices and pipes, on disk files and folders, and on links.
#include "DiskFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WholeFile.h"
#include "devicepaths.h"
#include "testkit.h"

namespace {

// Whether the platform opens the path at all, and its error when not.
bool PlatformOpens(const std::wstring& path, DWORD* error) {
  // Read access, both sharing flags and open-existing only: this asks what the platform itself
  // does with the path.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  *error = GetLastError();
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

TEST(DiskFile, DevicesAndPipesAreRefusedAtOnceAsFilesThatCannotBeOpened) {
  // Bounds the whole device table to 60000 ms.
  qztest::Deadline deadline(L"the device table", 60000);
  for (const qztest::DevicePath& row : qztest::DevicePaths()) {
    // A pipe row must have its pipe ready first, or its path would fail to open for a reason of
    // its own.
    if (row.pipe) ASSERT_TRUE(row.pipe->ok());
    const std::wstring& path = row.path;
    DWORD platformError = 0;
    const bool opens = PlatformOpens(path, &platformError);
    // What opens is refused with its own error; what does not keeps the
    // platform's.
    const DWORD expected = opens ? ERROR_OPEN_FAILED : platformError;
    SCOPED_TRACE(testing::Message() << qztest::ToUtf8(row.name) << (opens ? " (opens)" : " (does not open)"));

    struct Open {
      DWORD access, disposition;
    } opens_[] = {{GENERIC_READ, OPEN_EXISTING}, {GENERIC_WRITE, CREATE_ALWAYS}, {0, OPEN_EXISTING}};
    for (const Open& o : opens_) {
      // Cleared so that an error left by an earlier call cannot match the expected one.
      SetLastError(0);
      EXPECT_EQ(INVALID_HANDLE_VALUE,
                qzio::OpenDiskFile(path.c_str(), o.access, FILE_SHARE_READ | FILE_SHARE_WRITE, o.disposition));
      EXPECT_EQ(expected, GetLastError()) << "access " << o.access;
    }
    // Exactly the paths the platform opens are named as devices or pipes.
    EXPECT_EQ(opens, qzio::NamesDeviceOrPipe(path.c_str()));

    // Preset text: the failed reader must leave the output empty.
    std::string bytes = "left over";
    DWORD error = 0;
    EXPECT_EQ(qzio::FileRead::CannotOpen, qzio::ReadWholeFile(path.c_str(), 1 << 20, bytes, &error));
    EXPECT_EQ(expected, error);
    EXPECT_EQ("", bytes);
    // A write larger than any pipe's buffer: refused before it starts.
    EXPECT_EQ(qzio::FileWrite::CannotCreate, qzio::WriteWholeFile(path.c_str(), std::string(1 << 20, 'x')));
  }
}

TEST(DiskFile, DiskFilesAndFoldersPassAndRoundTrip) {
  qztest::ScratchDir dir(L"diskfile");
  const std::wstring file = dir / L"data.bin", folder = dir / L"sub", missing = dir / L"missing.bin";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // The explicit length of 11 keeps the embedded NUL and the CR LF inside the string.
  const std::string written("disk\0file\r\n", 11);
  ASSERT_EQ(qzio::FileWrite::Ok, qzio::WriteWholeFile(file.c_str(), written));
  std::string read;
  ASSERT_EQ(qzio::FileRead::Ok, qzio::ReadWholeFile(file.c_str(), 1 << 20, read));
  EXPECT_EQ(written, read);

  HANDLE h = qzio::OpenDiskFile(file.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  char buffer[32];
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(written, std::string(buffer, got));
  CloseHandle(h);
  // A folder is no device: its open takes the platform's answer.
  h = qzio::OpenDiskFile(folder.c_str(), 0, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  EXPECT_NE(INVALID_HANDLE_VALUE, h);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  SetLastError(0);
  // A missing file fails with the platform's own ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(INVALID_HANDLE_VALUE, qzio::OpenDiskFile(missing.c_str(), GENERIC_READ, 0, OPEN_EXISTING));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

  // An empty path and a null pointer also count as no device.
  for (const std::wstring& path : {file, folder, missing, std::wstring()})
    EXPECT_FALSE(qzio::NamesDeviceOrPipe(path.c_str())) << qztest::ToUtf8(path);
  EXPECT_FALSE(qzio::NamesDeviceOrPipe(nullptr));
}

// Ignores the status; a failed read leaves the output empty, as the device test shows.
std::string Bytes(const std::wstring& path) {
  std::string bytes;
  qzio::ReadWholeFile(path.c_str(), 1 << 20, bytes);
  return bytes;
}

// The targets sit in another folder, so any write through the link or hard link would show up
// there. Each name reads "new bytes" afterwards while target and other keep their own bytes.
TEST(DiskFile, TheWriterReplacesALinkOrAHardLinkAndNeverWritesThroughIt) {
  qztest::ScratchDir outside(L"writer-targets"), dir(L"writer");
  const std::wstring target = outside / L"target.txt", other = outside / L"other-name.txt";
  ASSERT_EQ(qzio::FileWrite::Ok, qzio::WriteWholeFile(target.c_str(), std::string("the target's bytes")));
  ASSERT_EQ(qzio::FileWrite::Ok, qzio::WriteWholeFile(other.c_str(), std::string("a hard link's bytes")));
  const std::wstring link = dir / L"link.txt", hard = dir / L"hard.txt", plain = dir / L"plain.txt";
  ASSERT_TRUE(qztest::MakeFileLink(link, target));
  ASSERT_TRUE(CreateHardLinkW(hard.c_str(), other.c_str(), nullptr));
  ASSERT_EQ(qzio::FileWrite::Ok, qzio::WriteWholeFile(plain.c_str(), std::string("old")));
  for (const std::wstring& path : {link, hard, plain}) {
    SCOPED_TRACE(qztest::ToUtf8(path));
    EXPECT_EQ(qzio::FileWrite::Ok, qzio::WriteWholeFile(path.c_str(), std::string("new bytes")));
    EXPECT_EQ("new bytes", Bytes(path));
  }
  EXPECT_EQ("the target's bytes", Bytes(target));
  EXPECT_EQ("a hard link's bytes", Bytes(other));
  // A write that cannot be placed (a folder holds the name) fails and
  // leaves nothing of its own beside it.
  const std::wstring folder = dir / L"folder";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // A folder at the name makes the write fail, and the listing afterwards has only the four names
  // placed by this test.
  EXPECT_EQ(qzio::FileWrite::CannotCreate, qzio::WriteWholeFile(folder.c_str(), std::string("x")));
  EXPECT_EQ((std::vector<std::wstring>{L"folder", L"hard.txt", L"link.txt", L"plain.txt"}),
            qztest::FolderNames(dir.path()));
  EXPECT_EQ((std::vector<std::wstring>{L"other-name.txt", L"target.txt"}), qztest::FolderNames(outside.path()));
}

}  // namespace

namespace {

TEST(DiskFile, TheWritersOwnNamesTellTheProcessThatMadeThem) {
  const struct Case {
    const wchar_t* name;
    bool own;
    DWORD pid;
  } cases[] = {
      {L"~qz1a2b-0.tmp", true, 0x1a2b}, {L"~qzFFFFFFFF-ff.tmp", true, 0xFFFFFFFF}, {L"~qz10-0", false, 0},
      {L"~qz-1.tmp", false, 0},        {L"~qz10-.tmp", false, 0},                {L"~qz1g-0.tmp", false, 0},
      {L"~qz100000000-0.tmp", false, 0}, {L"x~qz10-0.tmp", false, 0},            {L"~QZ10-0.tmp", false, 0},
      {L"~qz10-0.tmp.tmp", false, 0},  {L"notes.tmp", false, 0},
  };
  for (const Case& c : cases) {
    DWORD pid = 0;
    EXPECT_EQ(c.own, qzio::IsFileBesideName(c.name, &pid)) << qztest::ToUtf8(c.name);
    if (c.own) {
      EXPECT_EQ(c.pid, pid) << qztest::ToUtf8(c.name);
    }
  }
  // The name a write uses while it runs is one of them, of this process.
  qztest::ScratchDir dir(L"beside");
  std::wstring own;
  // The file is made beside target.txt, and own receives its full path.
  HANDLE file = qzio::CreateFileBeside((dir / L"target.txt").c_str(), &own);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  CloseHandle(file);
  DWORD pid = 0;
  // Only the part after the last backslash is checked, and it must carry this process's id.
  EXPECT_TRUE(qzio::IsFileBesideName(own.substr(own.rfind(L'\\') + 1), &pid));
  EXPECT_EQ(GetCurrentProcessId(), pid);
  DeleteFileW(own.c_str());
}

TEST(DiskFile, AProcessHasEndedOnlyWhenItNoLongerRuns) {
  // The running test process has not ended.
  EXPECT_FALSE(qzio::HasProcessEnded(GetCurrentProcessId()));
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  // A writable array, since CreateProcessW may change the command-line buffer it receives.
  wchar_t cmd[] = L"cmd.exe /c exit";
  ASSERT_TRUE(CreateProcessW(nullptr, cmd, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  // The child exits first, and both handles close before the check, so no handle of this process
  // still refers to it.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 30000));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_TRUE(qzio::HasProcessEnded(pi.dwProcessId));
  EXPECT_TRUE(qzio::HasProcessEnded(0xFFFFFFF0));
}

TEST(DiskFile, ANewFileIsNeverWrittenWhereSomethingStands) {
  qztest::ScratchDir dir(L"newfile");
  const std::wstring path = dir / L"new.txt";
  // WriteNewFile takes a name where nothing stands.
  ASSERT_EQ(qzio::FileWrite::Ok, qzio::WriteNewFile(path.c_str(), "first", 5));
  std::string bytes;
  ASSERT_TRUE(qztest::ReadFileBytes(path, &bytes));
  EXPECT_EQ("first", bytes);
  // A second write to that name is refused with ERROR_FILE_EXISTS, and "first" stays in the file.
  EXPECT_EQ(qzio::FileWrite::CannotCreate, qzio::WriteNewFile(path.c_str(), "second", 6));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError());
  ASSERT_TRUE(qztest::ReadFileBytes(path, &bytes));
  EXPECT_EQ("first", bytes);
  // A link at the name: refused, its target untouched.
  const std::wstring target = dir / L"target.txt", link = dir / L"link.txt";
  ASSERT_TRUE(qztest::WriteFileBytes(target, "the target's bytes"));
  // The link part runs only when a link could be made, and it removes the link afterwards.
  if (qztest::MakeFileLink(link, target)) {
    EXPECT_EQ(qzio::FileWrite::CannotCreate, qzio::WriteNewFile(link.c_str(), "through", 7));
    ASSERT_TRUE(qztest::ReadFileBytes(target, &bytes));
    EXPECT_EQ("the target's bytes", bytes);
    qztest::RemoveFileLink(link);
  }
}

}  // namespace

namespace {

TEST(DiskFile, AnOpenFolderTakesNewFilesAndFoldersByNameAndNeverWhereSomethingStands) {
  qztest::ScratchDir dir(L"openfolder");
  const std::wstring file = dir / L"file.txt";
  ASSERT_TRUE(qztest::WriteFileBytes(file, "a file"));
  for (const std::wstring& notFolder : {file, dir / L"missing"}) {
    SCOPED_TRACE(qztest::ToUtf8(notFolder));
    // A file and a missing name both fail to open as a folder to create in.
    EXPECT_EQ(INVALID_HANDLE_VALUE, qzio::OpenFolderToCreateIn(notFolder.c_str()));
  }
  HANDLE top = qzio::OpenFolderToCreateIn(dir.path().c_str());
  ASSERT_NE(INVALID_HANDLE_VALUE, top);
  HANDLE sub = qzio::CreateFolderIn(top, L"sub");
  ASSERT_NE(INVALID_HANDLE_VALUE, sub);
  // The existing "sub" blocks "SUB" because names compare regardless of case; the file's name
  // blocks a folder just as well.
  EXPECT_EQ(INVALID_HANDLE_VALUE, qzio::CreateFolderIn(top, L"SUB"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError());
  EXPECT_EQ(INVALID_HANDLE_VALUE, qzio::CreateFolderIn(top, L"file.txt"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError());

  // The folder's handle reaches into the folder made through it.
  const std::wstring path = dir / L"sub\\new.txt";
  std::string bytes;
  // The name is resolved through the sub folder's handle, and the file appears at sub\new.txt.
  ASSERT_EQ(qzio::FileWrite::Ok, qzio::WriteNewFileIn(sub, L"new.txt", "first", 5));
  ASSERT_TRUE(qztest::ReadFileBytes(path, &bytes));
  EXPECT_EQ("first", bytes);
  EXPECT_EQ(qzio::FileWrite::CannotCreate, qzio::WriteNewFileIn(sub, L"NEW.TXT", "second", 6));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError());
  ASSERT_TRUE(qztest::ReadFileBytes(path, &bytes));
  EXPECT_EQ("first", bytes);
  // A folder standing at the name blocks a new file there.
  EXPECT_EQ(qzio::FileWrite::CannotCreate, qzio::WriteNewFileIn(top, L"sub", "x", 1));

  // A link at the name: refused, its target untouched.
  const std::wstring target = dir / L"target.txt", link = dir / L"link.txt";
  ASSERT_TRUE(qztest::WriteFileBytes(target, "the target's bytes"));
  if (qztest::MakeFileLink(link, target)) {
    EXPECT_EQ(qzio::FileWrite::CannotCreate, qzio::WriteNewFileIn(top, L"link.txt", "through", 7));
    ASSERT_TRUE(qztest::ReadFileBytes(target, &bytes));
    EXPECT_EQ("the target's bytes", bytes);
    qztest::RemoveFileLink(link);
  }

  // A name that a path would name otherwise is left to the path.
  const std::vector<std::wstring> before = qztest::FolderNames(dir.path() + L"\\sub");
  // Device names with or without an extension (even "con .log"), a trailing dot or space,
  // separators, wildcards and colons all fail with ERROR_INVALID_NAME, and neither call creates
  // anything.
  for (const wchar_t* name : {L"", L"nul", L"NUL.txt", L"con .log", L"com1.log", L"LPT9", L"conout$", L"a.", L"a ",
                              L"a\\b", L"a/b", L"*.txt", L"a:b", L"a?"}) {
    SCOPED_TRACE(qztest::ToUtf8(name));
    EXPECT_EQ(qzio::FileWrite::CannotCreate, qzio::WriteNewFileIn(sub, name, "x", 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, qzio::CreateFolderIn(sub, name));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());
  }
  EXPECT_EQ(before, qztest::FolderNames(dir.path() + L"\\sub"));
  // Near misses are ordinary names: "com10.txt" and "console.txt" are accepted although "com1.log"
  // and "con .log" were refused.
  for (const wchar_t* name : {L"console.txt", L"com10.txt", L"nullish", L".hidden", L"a b.txt"}) {
    SCOPED_TRACE(qztest::ToUtf8(name));
    EXPECT_EQ(qzio::FileWrite::Ok, qzio::WriteNewFileIn(sub, name, "ok", 2));
    ASSERT_TRUE(qztest::ReadFileBytes(dir.path() + L"\\sub\\" + name, &bytes));
    EXPECT_EQ("ok", bytes);
  }
  CloseHandle(sub);
  CloseHandle(top);
}

}  // namespace
