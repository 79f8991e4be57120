// The tour's pages as data: the window layouts, each page's caption, layout and Next button,
// every fixed line with its pixel place, and the composition of the closing page from the
// drives found at start-up. No windows here, so the texts can be checked on their own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexa::tour {

constexpr int kPageCount = 12;

enum class Layout { Large, Summary, Side, TopWide, TopNarrow };

// Twips; set in this order: window top, left, width, height; text area width, height; Next
// top and left; Exit Tour top.
struct LayoutGeometry {
  int top, left, width, height;
  int textWidth, textHeight;
  int nextTop, nextLeft;
  int exitTop;
};
LayoutGeometry geometryOf(Layout l, int majorVersion);

enum class NextButton { Shown, Hidden, Unchanged };

struct PageDesign {
  const char* caption;  // nullptr: the window keeps the caption it has
  Layout layout;
  NextButton next;
};
const PageDesign& pageDesign(int page);

struct PageLine {
  int x, y;
  std::string text;
};

// The maker's details on the closing page.
struct MakerDetails {
  const char* company;
  const char* street;
  const char* town;
  const char* telephone;
  const char* fax;
  const char* email;
  const char* website;
};
const MakerDetails& maker();

// The lines of a fixed page (0 to 10). Page 11 is composed by closingPageLines.
std::vector<PageLine> pageLines(int page);
// Page 11 from the sizes in megabytes of the drives found (at most four are listed).
std::vector<PageLine> closingPageLines(int majorVersion, const std::vector<int>& driveSizesMB);

}  // namespace vexa::tour
