// The directory model's compact texts: a shared text's copies name one storage and part when
// one of them changes; an inline text holds what fits and compares as its characters.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "model/texts.h"

namespace vexa {
namespace {

TEST(SharedText, CopiesShareTheirStorageUntilOneIsAssignedAnew) {
  SharedText a = std::string("Document with a long name.txt");
  SharedText b = a;
  EXPECT_TRUE(a.shares(b));
  EXPECT_EQ(b, "Document with a long name.txt");
  b = "Another name of some length.txt";
  EXPECT_FALSE(a.shares(b));
  EXPECT_EQ(a, "Document with a long name.txt");
  EXPECT_EQ(b.size(), 31u);
  // Equal texts in storages of their own are equal; a copy outlives its original.
  SharedText c = std::string_view(b.view());
  EXPECT_FALSE(c.shares(b));
  EXPECT_EQ(c, b);
  {
    SharedText gone = a;
    a.clear();
    EXPECT_TRUE(a.empty());
    b = gone;
  }
  EXPECT_EQ(b, "Document with a long name.txt");
  SharedText moved = std::move(b);
  EXPECT_TRUE(b.empty());  // NOLINT: a moved-from text is the empty one
  EXPECT_EQ(moved, "Document with a long name.txt");
  moved = moved;
  EXPECT_EQ(moved.view(), "Document with a long name.txt");
  // The empty text holds nothing and reads as "".
  SharedText none = "";
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.view(), "");
  EXPECT_NE(none, SharedText(" "));
}

TEST(InlineText, HoldsWhatFitsAndComparesByCharacters) {
  InlineText<9> t = "12:05 am";
  EXPECT_EQ(t, "12:05 am");
  EXPECT_EQ(t.size(), 8u);
  t = "  1:29 pm";  // exactly 9: no room for an end mark, none needed
  EXPECT_EQ(t.view(), "  1:29 pm");
  t = "much longer than nine";
  EXPECT_EQ(t.view(), "much long");
  InlineText<9> u = std::string("much long");
  EXPECT_EQ(t, u);
  u = "much lon";
  EXPECT_NE(t, u);
  u.clear();
  EXPECT_TRUE(u.empty());
  EXPECT_EQ(u.view(), "");
}

}  // namespace
}  // namespace vexa
