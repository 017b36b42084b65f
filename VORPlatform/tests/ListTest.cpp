/*
 * Pins down the counting rules of the platform's basic types: lists count from one and answer 0
 * for "not found", while strings count from zero and answer -1. A dictionary test and a
 * file-reading test follow, each working on its own data.
 */
#include "VORHashDico.h"
#include "VORList.h"
#include "VORUnicodeString.h"

#include <gtest/gtest.h>

TEST(VORListTest, IsOneBased) {
  VORRawCollint list{5, 7, 5};
  EXPECT_EQ(list.Size(), 3);
  EXPECT_EQ(list[1], 5);
  EXPECT_EQ(list.Locate(5), 1);
  EXPECT_EQ(list.Locate(5, 2), 3);
  EXPECT_EQ(list.Locate(9), 0);
  list.RemovePosition(1);
  list.RemovePosition(0); // out of range: nothing
  list.RemovePosition(4);
  EXPECT_EQ(list, (VORRawCollint{7, 5}));
  list.InsertAt(1, 3);
  EXPECT_EQ(list, (VORRawCollint{3, 7, 5}));
}

TEST(VORUnicodeStringTest, HostOperations) {
  VORUnicodeString s("  Part.CATPart ; x ");
  // The stripped text is a returned copy; s keeps its blanks, so the dot is still found at 6 and
  // the last blank at 18.
  EXPECT_EQ(s.StripSpaces(), "Part.CATPart ; x");
  EXPECT_EQ(s.Search("."), 6);
  EXPECT_EQ(s.Search(".", 7), -1);
  EXPECT_EQ(s.SearchLast(" "), 18);
  EXPECT_EQ(s.SubString(2, 4), "Part");
  EXPECT_EQ(s.SubString(100), "");
  EXPECT_TRUE(VORUnicodeString("ABC").EqualsNoCase("abc"));
  // The host comparison: 1 the same text, 2 the same up to case, 0 else.
  EXPECT_EQ(VORUnicodeString("Abc").Compare("Abc"), 1);
  EXPECT_EQ(VORUnicodeString("Abc").Compare("aBC"), 2);
  EXPECT_EQ(VORUnicodeString("Abc").Compare("Abd"), 0);
  EXPECT_EQ(VORUnicodeString("Abc").Compare("Ab"), 0);
  EXPECT_EQ(VORUnicodeString("MiXeD").ToLower(), "mixed");
  VORUnicodeString r("a-b-c");
  // Inserted text is not searched again: two dashes become four and the count stays 2.
  EXPECT_EQ(r.ReplaceAll("-", "--"), 2);
  EXPECT_EQ(r, "a--b--c");
  EXPECT_EQ(VORUnicodeString("é1").GetLengthInChar(), 2);
  long long v = 0;
  EXPECT_TRUE(VORUnicodeString("-42").ToInt(v));
  EXPECT_EQ(v, -42);
  EXPECT_FALSE(VORUnicodeString("4x").ToInt(v));
}

TEST(VORHashDicoTest, KeepsDimensionAndEntries) {
  VORHashDico dico(1000);
  int a = 1, b = 2;
  EXPECT_EQ(dico.Insert("a", &a), 0);
  // A second insert under a taken key returns 1 and keeps the first pointer, so Locate still gives
  // &a.
  EXPECT_EQ(dico.Insert("a", &b), 1);
  EXPECT_EQ(dico.Locate("a"), &a);
  EXPECT_EQ(dico.Size(), 1);
  EXPECT_EQ(dico.Dimension(), 1000);
  EXPECT_EQ(dico.Remove("a"), &a);
  EXPECT_EQ(dico.Locate("a"), nullptr);
}

#include "VORSystemServices.h"

#include <filesystem>

TEST(VORSystemServicesTest, ReadingAFolderFailsWithoutThrowing) {
  // Preset so that a failed read can be seen to leave the caller's string alone.
  std::string content = "kept";
  EXPECT_EQ(VORReadFile(std::filesystem::temp_directory_path().string(), content), E_FAIL);
  EXPECT_EQ(VORReadFile("/no/such/file", content), E_FAIL);
  EXPECT_EQ(content, "kept");
}
