/*
 * Checks CheckLayers against small trees written to a temporary folder. Each parameterised case
 * adds or replaces one file in a base tree that breaks no layer. It then expects either no problem
 * or exactly one problem whose text contains Expected. The base tree also holds empty files under
 * qt/ that serve as the Qt header root. Those files, and the ones under tests/, lie outside the
 * library folders, so the check never scans them.
 */
#include "LayerCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// A throw-away tree of the given files (path -> contents).
class Tree {
public:
    explicit Tree(const std::map<std::string, std::string>& files)
    {
        // The process id, together with a counter shared by all Trees, keeps concurrent test
        // processes and successive trees apart. remove_all clears any leftover with the same name.
        Root = fs::temp_directory_path() / ("layer_check_" + std::to_string(::getpid()) + "_" + std::to_string(Next++));
        fs::remove_all(Root);
        for (const auto& [path, text] : files) {
            fs::create_directories((Root / path).parent_path());
            // The unnamed stream is flushed and closed at the end of the statement, before the
            // check reads the file.
            std::ofstream(Root / path) << text;
        }
    }
    ~Tree() { fs::remove_all(Root); }
    fs::path Root;

private:
    static inline int Next = 0;
};

// A fake Qt header root: QColor lives in QtGui, QString in QtCore.
fs::path FakeQt(const Tree& t)
{
    return t.Root / "qt";
}

// Clean on its own. platform/vcl may include <QColor> because it is neither windowless nor a
// component, <QString> belongs to QtCore, and core/ToolCtrlsEh_Core.h resolves beside the file
// that includes it.
const std::map<std::string, std::string> kBase = {
    {"platform/rtl/Variants.h", "#pragma once\n"},
    {"platform/db/DB.h", "#include \"platform/rtl/Variants.h\"\n"},
    {"platform/vcl/Controls.h", "#include <QColor>\n"},
    {"components/foundation/core/ToolCtrlsEh_Core.h", "#include \"platform/db/DB.h\"\n"},
    {"components/foundation/ToolCtrlsEh.h", "#include \"core/ToolCtrlsEh_Core.h\"\n#include \"platform/vcl/Controls.h\"\n"},
    {"components/memtable/MemTableEh.h", "#include \"components/foundation/core/ToolCtrlsEh_Core.h\"\n#include <QString>\n"},
    {"app/engine/Run.cpp", "#include \"components/memtable/MemTableEh.h\"\n#include \"components/foundation/ToolCtrlsEh.h\"\n"},
    {"tests/support/Env.h", ""},
    {"qt/QtGui/QColor", ""},
    {"qt/QtCore/QString", ""},
    {"qt/QtWidgets/QMenu", ""},
};

struct Case {
    const char* Name;
    const char* File;
    const char* Text;
    const char* Expected;   // a part of the one violation, or "" for none
};

// Lets gtest print a case by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class LayerCheck : public testing::TestWithParam<Case> {};

TEST_P(LayerCheck, FindsWhatCrossesTheLayers)
{
    const Case& c = GetParam();
    // A copy, so each case sees the base plus only its own file.
    auto files = kBase;
    files[c.File] = c.Text;
    Tree t(files);
    const auto problems = layers::CheckLayers(t.Root, FakeQt(t));
    if (std::string(c.Expected).empty()) {
        // The message is built only when the expectation fails, so front() is reached only on a
        // non-empty list.
        EXPECT_TRUE(problems.empty()) << problems.front();
    } else {
        // Stops the test before problems[0] is read from an empty list.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.Expected), std::string::npos) << problems[0];
    }
}

// The last argument names each instance after Case::Name, so names may hold only letters, digits
// and underscores. In CoreIncludesDrawingByRelativePath, the quoted ../ToolCtrlsEh.h is found
// beside the file and canonicalised to components/foundation/ToolCtrlsEh.h, which core does not
// sit on. In PlatformIncludesQtWidgets, QMenu is found under qt/QtWidgets, but platform/vcl is
// neither windowless nor a component, so nothing is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerCheck,
    testing::Values(
        Case{"Clean", "components/memtable/Extra.cpp", "#include \"MemTableEh.h\"\n#include <vector>\n", ""},
        Case{"PlatformIncludesComponents", "platform/db/Fields.cpp",
             "#include \"components/memtable/MemTableEh.h\"\n", "platform/db includes components/memtable/MemTableEh.h"},
        // Beside, not above: the in-memory table must not reach the drawing half of the foundation.
        Case{"MemtableIncludesDrawing", "components/memtable/Grid.h", "  #  include \"components/foundation/ToolCtrlsEh.h\"\n",
             "components/memtable includes components/foundation/ToolCtrlsEh.h of components/foundation"},
        Case{"CoreIncludesDrawingByRelativePath", "components/foundation/core/Bad.cpp", "#include \"../ToolCtrlsEh.h\"\n",
             "components/foundation/core includes components/foundation/ToolCtrlsEh.h"},
        // A bare name resolves through the include folders of the libraries it links.
        Case{"BareNameOfALowerLayer", "components/foundation/Grid.cpp", "#include \"DB.h\"\n", ""},
        Case{"BareNameOfAHigherLayer", "components/memtable/Tree.cpp", "#include \"ToolCtrlsEh.h\"\n",
             "components/memtable includes components/foundation/ToolCtrlsEh.h"},
        Case{"WindowlessIncludesQtGui", "components/foundation/core/Paint.cpp", "#include <QColor>\n",
             "has no windowing but includes <QColor> (QtGui)"},
        Case{"WindowlessIncludesQtWidgetsByModule", "platform/rtl/Ui.cpp", "#include <QtWidgets/QWidget>\n",
             "(QtWidgets)"},
        // Windowed components reach Qt's GUI modules only through the platform; Qt Core they may use.
        Case{"ComponentIncludesQtWidgets", "components/foundation/Popups.cpp", "#include <QMenu>\n",
             "components/foundation includes <QMenu> (QtWidgets), which it may reach only through platform/"},
        Case{"ComponentIncludesQtGuiByModule", "components/foundation/Keys.cpp", "#include <QtGui/QKeyEvent>\n",
             "includes <QtGui/QKeyEvent> (QtGui), which it may reach only through platform/"},
        Case{"ComponentIncludesQtCore", "components/foundation/Text.cpp", "#include <QString>\n", ""},
        Case{"PlatformIncludesQtWidgets", "platform/vcl/Menus.cpp", "#include <QMenu>\n", ""},
        Case{"LibraryIncludesTests", "platform/rtl/T.cpp", "#include \"tests/support/Env.h\"\n", "which is no library's"},
        Case{"FolderOutsideTheLayers", "components/stray/X.h", "#pragma once\n", "belongs to no layer"}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.Name); });

TEST(LayerCheck, ReportsFileAndLine)
{
    auto files = kBase;
    // The include is on the third line, counting the comment line, so the message must begin with
    // :3:.
    files["platform/rtl/Up.h"] = "#pragma once\n// why\n#include \"platform/vcl/Controls.h\"\n";
    Tree t(files);
    const auto problems = layers::CheckLayers(t.Root, FakeQt(t));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("platform/rtl/Up.h:3: ", 0), 0u) << problems[0];
}

}  // namespace
