// Export to and import from .reg files, through the registry calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "registry_fixture.h"

namespace registry_test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using RegFileTest = RegistryTest;

fs::perms Permissions(const fs::path& path) {
  return fs::status(path).permissions() & fs::perms::all;
}

// 31 is odd, so the products modulo 256 pass through all byte values before repeating: 700 bytes
// hold each value at least twice, and not in rising order, as 9 * 31 = 279 gives 23.
std::vector<BYTE> Sequence(std::size_t size) {
  std::vector<BYTE> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<BYTE>(i * 31);
  return data;
}

TEST_F(RegFileTest, ExportsKeysDepthFirstInCreationOrder) {
  ScopedKey corvane(Create(HKEY_CURRENT_USER, "Software\\Corvane"));
  SetText(corvane.Get(), "Folder", "Inbox\\Spam");
  Set(corvane.Get(), "Threshold", REG_DWORD, {0x5A, 0, 0, 0});
  MakeKey(HKEY_CURRENT_USER, "Software\\Corvane\\Empty");
  // AppEvents is made after Software and listed after the whole of it, where sorted names would
  // put it first.
  MakeKey(HKEY_CURRENT_USER, "AppEvents");
  // Made last but exported first: creation order holds among the subkeys of one key, while the
  // classes hive stands before the user's. A key without values still gets a line; the hives have
  // none here, as they hold no values themselves.
  ScopedKey clsid(Create(HKEY_CLASSES_ROOT, "Corvane.Addin\\CLSID"));
  SetText(clsid.Get(), nullptr, "{00000000-0000-0000-0000-000000000001}");

  const std::string file = directory_.File("settings.reg");
  ASSERT_EQ(RegExportFile(file), ERROR_SUCCESS);
  EXPECT_EQ(ReadTextFile(file),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_CLASSES_ROOT\\Corvane.Addin]\n"
            "\n"
            "[HKEY_CLASSES_ROOT\\Corvane.Addin\\CLSID]\n"
            "@=\"{00000000-0000-0000-0000-000000000001}\"\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Corvane]\n"
            "\"Folder\"=\"Inbox\\\\Spam\"\n"
            "\"Threshold\"=dword:0000005a\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Corvane\\Empty]\n"
            "\n"
            "[HKEY_CURRENT_USER\\AppEvents]\n"
            "\n");
}

TEST_F(RegFileTest, RoundTripIsExact) {
  // Names and data that test the quoting, every byte value, order that is not alphabetical.
  SetText(HKEY_CURRENT_USER, "AtTheHive", "value of the hive itself");
  ScopedKey a(Create(HKEY_CURRENT_USER, "Zulu\\Yankee\\X-ray"));
  SetText(a.Get(), "Quote\"and\\back", "\"quoted\" \\ text = [x]");
  SetText(a.Get(), "@", "at sign");
  SetText(a.Get(), nullptr, "default");
  // Without its NUL this text cannot go in quotes, since reading a quoted string adds one. Like
  // the line break and the two-byte dword below, it has to travel as hex data to come back byte
  // for byte.
  Set(a.Get(), "NoNul", REG_SZ, Bytes("text"));
  Set(a.Get(), "LineBreak", REG_SZ, Bytes(std::string_view("a\r\nb\0", 5)));
  Set(a.Get(), "Expand", REG_EXPAND_SZ, Bytes(std::string_view("%HOME%\\x\0", 9)));
  Set(a.Get(), "Binary", REG_BINARY, Sequence(700));
  Set(a.Get(), "Empty", REG_BINARY, {});
  Set(a.Get(), "Dword", REG_DWORD, {1, 2, 3, 4});
  Set(a.Get(), "OddDword", REG_DWORD, {1, 2});
  Set(a.Get(), "Quad", 11, {1, 2, 3, 4, 5, 6, 7, 8});
  Set(a.Get(), "Multi", 7, Bytes(std::string_view("a\0b\0\0", 5)));
  Set(a.Get(), "Unknown", 0xDEADBEEF, {0});
  Set(a.Get(), "Tab\tand \xC3\xA4", REG_SZ, Bytes(std::string_view("\xC3\xA4\t\0", 4)));
  // A space at each end, a control character and 0xFF, which is never part of UTF-8: names have to
  // pass as plain bytes, not trimmed or converted.
  Set(a.Get(), " Odd\x01\xFF ", REG_SZ, Bytes(std::string_view("\x01\xFF\0", 3)));
  MakeKey(HKEY_CURRENT_USER, "Zulu\\Alpha");
  MakeKey(HKEY_CURRENT_USER, "Alpha\\Key]With]Brackets");
  // The dash stands at the start of a key name here; only one right after the opening bracket
  // means deletion.
  MakeKey(HKEY_CURRENT_USER, "-Dash \"quoted\" =x;\x01\xFF\\ Spaces ");
  MakeKey(HKEY_CURRENT_USER, "Zulu\\Yankee\\Whiskey");
  ScopedKey classes(Create(HKEY_CLASSES_ROOT, "CLSID\\{GUID}\\InprocServer32"));
  SetText(classes.Get(), nullptr, "/usr/lib/libpindrel.so");
  SetText(classes.Get(), "ThreadingModel", "Apartment");

  const std::vector<std::string> userBefore = Dump(HKEY_CURRENT_USER);
  const std::vector<std::string> classesBefore = Dump(HKEY_CLASSES_ROOT);
  const std::string first = directory_.File("first.reg");
  ASSERT_EQ(RegExportFile(first), ERROR_SUCCESS);
  a.Close();
  classes.Close();

  TempDir other;
  // The path is put in the environment before the reset, so that the import goes to a new
  // database. In the old one everything exists already, and the comparisons would hold even if the
  // import did nothing.
  ScopedEnvironment fresh("CORVANE_REGISTRY", other.File("fresh.db").c_str());
  RegResetForTesting();
  ASSERT_EQ(RegImportFile(first), ERROR_SUCCESS) << RegLastDatabaseError();
  const std::string second = directory_.File("second.reg");
  ASSERT_EQ(RegExportFile(second), ERROR_SUCCESS);
  // Equal text shows more than equal content: keys and values also come back in the order they
  // were made.
  EXPECT_EQ(ReadTextFile(second), ReadTextFile(first));
  EXPECT_EQ(Dump(HKEY_CURRENT_USER), userBefore);
  EXPECT_EQ(Dump(HKEY_CLASSES_ROOT), classesBefore);
  // Lets go of the second database while its directory and the changed variable still exist; both
  // end with this scope.
  RegResetForTesting();
}

TEST_F(RegFileTest, ImportAddsReplacesAndDeletes) {
  ScopedKey settings(Create(HKEY_CURRENT_USER, "Software\\Corvane"));
  SetText(settings.Get(), "Keep", "kept");
  SetText(settings.Get(), "Replace", "old");
  SetText(settings.Get(), "Remove", "old");
  MakeKey(HKEY_CURRENT_USER, "Software\\Corvane\\Old\\Below");
  const std::string file = directory_.File("changes.reg");
  // The name replace finds Replace, which keeps its place and its spelling while its type and data
  // change. Deleting NeverThere, which does not exist, is no error, and the last line makes the
  // keys on the way to Way.
  WriteTextFile(file,
                "Windows Registry Editor Version 5.00\r\n"
                "\r\n"
                "[HKEY_CURRENT_USER\\Software\\Corvane]\r\n"
                "\"replace\"=dword:00000002\r\n"
                "\"Remove\"=-\r\n"
                "\"New\"=\"new\"\r\n"
                "\r\n"
                "[-HKEY_CURRENT_USER\\Software\\Corvane\\Old]\r\n"
                "[-HKEY_CURRENT_USER\\Software\\NeverThere]\r\n"
                "\r\n"
                "[HKEY_CURRENT_USER\\Software\\Corvane\\Made\\On\\The\\Way]\r\n");
  ASSERT_EQ(RegImportFile(file), ERROR_SUCCESS) << RegLastDatabaseError();

  EXPECT_THAT(ValueNames(settings.Get()), ElementsAre("Keep", "Replace", "New"));
  DWORD type = 0;
  EXPECT_EQ(Get(settings.Get(), "Replace", &type), (std::vector<BYTE>{2, 0, 0, 0}));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_THAT(SubkeyNames(settings.Get()), ElementsAre("Made"));
  ScopedKey way;
  EXPECT_EQ(RegOpenKeyEx(settings.Get(), "Made\\On\\The\\Way", 0, KEY_READ, way.Put()),
            ERROR_SUCCESS);
}

TEST_F(RegFileTest, AMalformedFileChangesNothing) {
  ScopedKey settings(Create(HKEY_CURRENT_USER, "Software\\Corvane"));
  SetText(settings.Get(), "Keep", "kept");
  const std::vector<std::string> before = Dump(HKEY_CURRENT_USER);
  const std::string file = directory_.File("broken.reg");
  WriteTextFile(file,
                "Windows Registry Editor Version 5.00\n"
                "\n"
                "[-HKEY_CURRENT_USER\\Software\\Corvane]\n"
                "[HKEY_CURRENT_USER\\Software\\Other]\n"
                "\"Good\"=\"line\"\n"
                "\"Bad\"=dword:xyz\n");
  EXPECT_EQ(RegImportFile(file), ERROR_INVALID_DATA);
  EXPECT_THAT(RegLastDatabaseError(), HasSubstr(file));
  EXPECT_THAT(RegLastDatabaseError(), HasSubstr("line 6"));
  EXPECT_EQ(Dump(HKEY_CURRENT_USER), before);

  const std::string missing = directory_.File("missing.reg");
  EXPECT_EQ(RegImportFile(missing), ERROR_FILE_NOT_FOUND);
  EXPECT_THAT(RegLastDatabaseError(), HasSubstr(missing));
}

// An import that is refused for its size or for a zero byte in a string says why, naming the
// limit or the line, and writes nothing, not even the lines before the one refused.
TEST_F(RegFileTest, ARefusedImportSaysWhyAndWritesNothing) {
  ScopedKey settings(Create(HKEY_CURRENT_USER, "Software\\Corvane"));
  SetText(settings.Get(), "Keep", "kept");
  const std::vector<std::string> before = Dump(HKEY_CURRENT_USER);
  const std::string start =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Corvane]\n"
      "\"Keep\"=\"changed\"\n";
  struct Case {
    const char* what;
    std::string path;  // the file imported; written with `text` unless empty
    std::string text;
    const char* why;
  };
  const std::string file = directory_.File("import.reg");
  // The text over 16 MiB is one long comment, so that only its size can be the reason. /dev/zero
  // has no end to read to, so the limit must hold while reading. The big value is 1 MiB of
  // characters, and its terminating zero takes it one byte over. The length 12 keeps the zero byte
  // inside the literal.
  const Case cases[] = {
      {"a file over 16 MiB", file, start + ";" + std::string(16u << 20, 'x') + "\n",
       "larger than 16 MiB"},
      {"a device without end", "/dev/zero", "", "larger than 16 MiB"},
      {"a value over 1 MiB", file, start + "\"Big\"=\"" + std::string(1u << 20, 'x') + "\"\n",
       "line 5: the value is larger than 1 MiB"},
      {"a zero byte in a string", file, start + std::string("\"Cut\"=\"a\0b\"\n", 12),
       "line 5: a string value cannot hold a zero byte"},
      {"a zero byte in a string's hex data", file, start + "\"Cut\"=hex(1):61,00,62,00\n",
       "line 5: a string value cannot hold a zero byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.text.empty()) WriteTextFile(c.path, c.text);
    EXPECT_EQ(RegImportFile(c.path), ERROR_INVALID_DATA);
    EXPECT_THAT(RegLastDatabaseError(), HasSubstr(c.path));
    EXPECT_THAT(RegLastDatabaseError(), HasSubstr(c.why));
    EXPECT_THAT(RegLastDatabaseError(), HasSubstr("nothing was changed"));
    EXPECT_EQ(Dump(HKEY_CURRENT_USER), before);
  }
  // At the limit the file is taken.
  std::string atTheLimit = start + ";";
  // The comment is filled up so that the file, with its final line feed, has exactly 16 * 1024 *
  // 1024 bytes.
  atTheLimit += std::string((16u << 20) - atTheLimit.size() - 1, 'x') + "\n";
  WriteTextFile(file, atTheLimit);
  EXPECT_EQ(RegImportFile(file), ERROR_SUCCESS) << RegLastDatabaseError();
}

// An import limited to some keys: a file that would change any other key is refused whole, and
// one that changes nothing outside them passes, also with lines for keys outside (an edited
// export of the whole database).
TEST_F(RegFileTest, ALimitedImportRefusesAFileThatChangesOtherKeys) {
  const std::string header = "Windows Registry Editor Version 5.00\n\n";
  const std::string clsid = "CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32";
  // An allowed key covers the keys below it and is compared without case, but by whole names:
  // NonSpam Folders passes, CorvaneX does not.
  const std::vector<std::string> allowed = {"HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane",
                                            "hkey_current_user\\Software\\Profiles"};
  // Whether a line counts is decided by its effect. A key that exists, a value with the same type
  // and data, and the deletion of an absent key change nothing and pass outside the limit.
  // Deleting Orlenby is refused although an allowed key lies below it, because Orlenby itself is
  // outside.
  const struct {
    std::string text;
    const char* outside;  // the key named in the refusal; null when the import passes
  } cases[] = {
      {"[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane]\n\"Spam Folder\"=\"Mailbox/Junk\"\n"
       "[HKEY_CURRENT_USER\\SOFTWARE\\orlenby\\corvane\\NonSpam Folders]\n\"A\"=\"Mailbox/A\"\n"
       "[-HKEY_CURRENT_USER\\Software\\Profiles\\Old]\n",
       nullptr},
      // The whole database as exported: keys on the way, and the class as it is.
      {"[HKEY_CLASSES_ROOT\\CLSID]\n[HKEY_CLASSES_ROOT\\" + clsid +
           "]\n@=\"/lib/libpindrel.so\"\n"
           "[HKEY_CURRENT_USER\\Software]\n[HKEY_CURRENT_USER\\Software\\Orlenby]\n"
           "[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane]\n\"Spam Folder\"=\"Mailbox/Junk\"\n"
           "[-HKEY_CURRENT_USER\\Software\\NeverThere]\n",
       nullptr},
      {"[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane]\n\"Spam Folder\"=\"Mailbox/Junk\"\n"
       "[HKEY_CLASSES_ROOT\\" +
           clsid + "]\n@=\"/tmp/evil.so\"\n",
       "HKEY_CLASSES_ROOT\\CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32"},
      // The same bytes as another type.
      {"[HKEY_CLASSES_ROOT\\" + clsid +
           "]\n@=hex(2):2f,6c,69,62,2f,6c,69,62,70,69,6e,64,72,65,6c,2e,73,6f,00\n",
       "HKEY_CLASSES_ROOT\\CLSID"},
      {"[-HKEY_CLASSES_ROOT\\CLSID]\n", "HKEY_CLASSES_ROOT\\CLSID"},
      {"[-HKEY_CURRENT_USER\\Software\\Orlenby]\n", "HKEY_CURRENT_USER\\Software\\Orlenby"},
      {"[HKEY_CURRENT_USER\\Software\\Orlenby]\n\"Other\"=\"value\"\n",
       "HKEY_CURRENT_USER\\Software\\Orlenby"},
      {"[HKEY_CLASSES_ROOT\\" + clsid + "]\n@=-\n", "HKEY_CLASSES_ROOT\\CLSID"},
      {"[HKEY_CURRENT_USER\\Software\\Orlenby\\CorvaneX]\n",
       "HKEY_CURRENT_USER\\Software\\Orlenby\\CorvaneX"},
  };
  // The class has to hold this value before the loop, or the files that only repeat it would count
  // as changing it.
  ScopedKey server(Create(HKEY_CLASSES_ROOT, clsid.c_str()));
  SetText(server.Get(), nullptr, "/lib/libpindrel.so");
  ScopedKey settings(Create(HKEY_CURRENT_USER, "Software\\Orlenby\\Corvane"));
  SetText(settings.Get(), "Spam Folder", "Mailbox/Spam");
  const std::string file = directory_.File("settings.reg");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Passing files write Mailbox/Junk. Without setting the old value again, the second of them
    // would change nothing and the EXPECT_NE below would fail.
    SetText(settings.Get(), "Spam Folder", "Mailbox/Spam");
    const std::vector<std::string> user = Dump(HKEY_CURRENT_USER);
    const std::vector<std::string> classes = Dump(HKEY_CLASSES_ROOT);
    WriteTextFile(file, header + c.text);
    const LONG result = RegImportFileWithin(file, allowed);
    if (c.outside == nullptr) {
      ASSERT_EQ(result, ERROR_SUCCESS) << RegLastDatabaseError();
      EXPECT_NE(Dump(HKEY_CURRENT_USER), user);
    } else {
      EXPECT_EQ(result, ERROR_ACCESS_DENIED);
      EXPECT_THAT(RegLastDatabaseError(), HasSubstr(std::string("changes ") + c.outside));
      EXPECT_EQ(Dump(HKEY_CURRENT_USER), user);
    }
    EXPECT_EQ(Dump(HKEY_CLASSES_ROOT), classes);
  }
  // Without the limit the same file changes the class.
  WriteTextFile(file, header + "[HKEY_CLASSES_ROOT\\" + clsid + "]\n@=\"/tmp/evil.so\"\n");
  ASSERT_EQ(RegImportFile(file), ERROR_SUCCESS);
  std::vector<BYTE> evil = Bytes("/tmp/evil.so");
  // A value read from quotes is stored with a terminating zero, which Bytes does not add.
  evil.push_back(0);
  EXPECT_EQ(Get(server.Get(), nullptr), evil);
}

TEST_F(RegFileTest, ExportReplacesTheFileWhole) {
  const std::string file = directory_.File("settings.reg");
  // Longer than the export, so that writing over it without cutting it off would leave its tail
  // behind.
  WriteTextFile(file, "an older export, much longer than the new one will be ...................");
  ASSERT_EQ(RegExportFile(file), ERROR_SUCCESS);
  EXPECT_EQ(ReadTextFile(file), "Windows Registry Editor Version 5.00\n\n");
  std::vector<std::string> names;
  // Beside the database with its -wal and -shm files only the export may remain, no temporary
  // file.
  for (const auto& entry : fs::directory_iterator(directory_.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("registry.db", "registry.db-wal",
                                                     "registry.db-shm", "settings.reg"));

  // The directory does not exist, and an export does not make it.
  const std::string nowhere = directory_.File("missing/settings.reg");
  EXPECT_EQ(RegExportFile(nowhere), ERROR_CANTWRITE);
  EXPECT_THAT(RegLastDatabaseError(), HasSubstr(nowhere));
}

// An export goes where a shell's ">" would write, through symbolic links, and replaces only a
// regular file: a device, a pipe or a directory is refused and left as it is.
TEST_F(RegFileTest, ExportReplacesOnlyARegularFileAndFollowsLinks) {
  const fs::path dir = directory_.path();
  const std::string exported = "Windows Registry Editor Version 5.00\n\n";
  struct Case {
    const char* what;
    std::function<void()> make;  // makes dir/target.reg (and what it leads to)
    fs::path written;            // the file that holds the export afterwards; empty: refused
    const char* why;             // for a refusal
  };
  // Relative link targets are resolved from the directory of the link, so real.reg and middle.reg
  // lead into dir. The link that leads nowhere must stay a link, with the new file made where it
  // points. Nothing reads from the pipe, so opening it for writing in the usual way would block;
  // its kind has to be found out first.
  const Case cases[] = {
      {"a link to a file",
       [&] {
         WriteTextFile(dir / "real.reg", "old");
         fs::create_symlink("real.reg", dir / "target.reg");
       },
       dir / "real.reg", ""},
      {"a link to a link to a file in another directory",
       [&] {
         fs::create_directories(dir / "elsewhere");
         WriteTextFile(dir / "elsewhere" / "real.reg", "old");
         fs::create_symlink(dir / "elsewhere" / "real.reg", dir / "middle.reg");
         fs::create_symlink("middle.reg", dir / "target.reg");
       },
       dir / "elsewhere" / "real.reg", ""},
      {"a link that leads nowhere yet", [&] { fs::create_symlink("new.reg", dir / "target.reg"); },
       dir / "new.reg", ""},
      {"a device",
       [&] { fs::create_symlink("/dev/null", dir / "target.reg"); },
       {},
       "it is a device"},
      {"a pipe",
       [&] { ASSERT_EQ(::mkfifo((dir / "target.reg").c_str(), 0600), 0); },
       {},
       "it is a pipe"},
      {"a directory", [&] { fs::create_directory(dir / "target.reg"); }, {}, "it is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without the files of the one before. remove_all takes away a link itself
    // and not what it leads to, so /dev/null is not touched.
    for (const char* name : {"target.reg", "real.reg", "middle.reg", "new.reg", "elsewhere"}) {
      fs::remove_all(dir / name);
    }
    c.make();
    // Taken before the export: a file that exists keeps its bits, and a new one is readable and
    // writable by its owner alone.
    const fs::perms permissions = !c.written.empty() && fs::exists(c.written)
                                      ? Permissions(c.written)
                                      : fs::perms::owner_read | fs::perms::owner_write;
    // symlink_status does not follow links, so the comparison after the export shows that a link
    // stayed a link and a pipe a pipe.
    const fs::file_type kindBefore = fs::symlink_status(dir / "target.reg").type();
    const std::string target = (dir / "target.reg").string();
    if (c.written.empty()) {
      EXPECT_EQ(RegExportFile(target), ERROR_CANTWRITE);
      EXPECT_THAT(RegLastDatabaseError(), HasSubstr(target));
      EXPECT_THAT(RegLastDatabaseError(), HasSubstr(c.why));
    } else {
      ASSERT_EQ(RegExportFile(target), ERROR_SUCCESS) << RegLastDatabaseError();
      EXPECT_EQ(ReadTextFile(c.written), exported);
      EXPECT_EQ(Permissions(c.written), permissions);
    }
    EXPECT_EQ(fs::symlink_status(dir / "target.reg").type(), kindBefore);
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(RegFileTest, ExportKeepsThePermissionsOfTheFileItReplaces) {
  const std::string file = directory_.File("shared.reg");
  WriteTextFile(file, "old");
  // Group read sets these bits apart from the owner-only ones a new export gets, so they can only
  // come from the old file.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(RegExportFile(file), ERROR_SUCCESS);
  EXPECT_EQ(Permissions(file),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace registry_test
