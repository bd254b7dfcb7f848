/*
 * Walks the source files under platform/, components/ and app/, resolves each #include line as the
 * build would, and reports each include that leaves the layers its file may reach. Reach expands
 * each layer's SitsOn into every folder that layer may include. LayerOf assigns a file or an
 * include target to the deepest layer folder holding it. QtModule names the Qt module of an angle
 * include that matches no file in the tree. CheckLayers ties these together and returns one
 * message per violation.
 */
#include "LayerCheck.h"

#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace layers {

const std::vector<Layer>& TreeLayers()
{
    // Built once, on the first call. A nested folder such as components/foundation/core is a layer
    // of its own, with its own SitsOn. The third field sets Windowless and is false when left out.
    static const std::vector<Layer> layers = {
        {"platform/rtl", {}, true},
        {"platform/winapi", {"platform/rtl"}},
        {"platform/db", {"platform/rtl"}, true},
        {"platform/sheets", {"platform/rtl"}, true},
        {"platform/vcl", {"platform/winapi"}},
        {"platform/vcl/dbctrls", {"platform/vcl", "platform/db"}},
        {"platform/ado", {"platform/db"}, true},
        {"components/foundation/core", {"platform/db"}, true},
        {"components/memtable", {"components/foundation/core"}, true},
        {"components/sqldriver", {"components/memtable", "platform/ado"}, true},
        {"components/foundation", {"components/foundation/core", "platform/vcl"}},
        {"components/editors", {"components/foundation", "components/memtable"}},
        {"components/axisgrid", {"components/editors"}},
        {"components/gridtools/core", {"components/axisgrid"}},
        {"components/dbgrid", {"components/editors", "components/axisgrid", "components/gridtools/core"}},
        {"components/lookup", {"components/dbgrid"}},
        {"components/gridtools", {"components/dbgrid"}},
        {"components/output", {"components/dbgrid"}},
        {"app/engine",
         {"components/lookup", "components/gridtools", "components/output", "platform/ado", "platform/sheets"}},
        {"app/ui", {"app/engine", "platform/vcl/dbctrls"}},
        {"app", {"app/ui"}},
    };
    return layers;
}

namespace {

const char* const kLibraryRoots[] = {"platform", "components", "app"};
// QtCore is absent, so its headers pass every layer.
const char* const kWindowModules[] = {"QtGui", "QtWidgets", "QtPrintSupport"};

bool IsSource(const fs::path& p)
{
    const auto ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

// The layer holding a file given relative to the top: the longest folder that contains it.
const Layer* LayerOf(const std::string& rel, const std::vector<Layer>& layers)
{
    const Layer* best = nullptr;
    // The trailing slash keeps components/foundationX from matching components/foundation. For
    // components/foundation/core/A.h, both foundation and foundation/core match, and the longer
    // one wins; a path under no layer yields null.
    for (const auto& l : layers)
        if (rel.compare(0, l.Folder.size() + 1, l.Folder + "/") == 0
            && (!best || l.Folder.size() > best->Folder.size()))
            best = &l;
    return best;
}

// The components talk to the platform's classes, never to Qt's windowing underneath them.
bool ReachesQtThroughPlatform(const Layer& l)
{
    // 11 is the length of "components/".
    return l.Folder.compare(0, 11, "components/") == 0;
}

bool InLibraries(const std::string& rel)
{
    for (const char* r : kLibraryRoots)
        if (rel.compare(0, std::string(r).size() + 1, std::string(r) + "/") == 0)
            return true;
    return false;
}

// Folders each layer may include: itself and everything it sits on, however deep.
std::map<std::string, std::set<std::string>> Reach(const std::vector<Layer>& layers)
{
    std::map<std::string, const Layer*> byFolder;
    for (const auto& l : layers)
        byFolder[l.Folder] = &l;
    std::map<std::string, std::set<std::string>> reach;
    for (const auto& l : layers) {
        auto& r = reach[l.Folder];
        // A depth-first walk in which the set doubles as the visited mark, so shared lower layers
        // are expanded once. For components/memtable it yields memtable, foundation/core,
        // platform/db and platform/rtl.
        std::vector<std::string> todo = {l.Folder};
        while (!todo.empty()) {
            const std::string f = todo.back();
            todo.pop_back();
            if (!r.insert(f).second)
                continue;
            if (auto it = byFolder.find(f); it != byFolder.end())
                todo.insert(todo.end(), it->second->SitsOn.begin(), it->second->SitsOn.end());
        }
    }
    return reach;
}

// The Qt module of an angle include, or empty when it is not a Qt header.
std::string QtModule(const std::string& name, const fs::path& qtInclude)
{
    // QtWidgets/QWidget gives QtWidgets; a lone QtGui gives QtGui.
    if (name.rfind("Qt", 0) == 0) {
        const auto slash = name.find('/');
        return slash == std::string::npos ? name : name.substr(0, slash);
    }
    // Otherwise only a bare Q name like QColor is looked up, under each windowing module of
    // qtInclude. A name found in none of them, such as a QtCore header, yields empty.
    if (name.empty() || name[0] != 'Q' || name.find('/') != std::string::npos || qtInclude.empty())
        return {};
    for (const char* m : kWindowModules) {
        std::error_code ec;
        if (fs::exists(qtInclude / m / name, ec))
            return m;
    }
    return {};
}

std::string Relative(const fs::path& p, const fs::path& root)
{
    // weakly_canonical removes .. segments, so components/foundation/core/../ToolCtrlsEh.h becomes
    // components/foundation/ToolCtrlsEh.h. generic_string gives forward slashes to match the layer
    // folders.
    return fs::weakly_canonical(p).lexically_relative(root).generic_string();
}

}  // namespace

std::vector<std::string> CheckLayers(const fs::path& rootIn, const fs::path& qtInclude,
                                     const std::vector<Layer>& layers)
{
    const fs::path root = fs::weakly_canonical(rootIn);
    const auto reach = Reach(layers);
    // Group 1 is the opening delimiter, which tells quoted includes from angle ones; group 2 is
    // the name.
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<std::string> problems;
    std::vector<fs::path> files;
    for (const char* r : kLibraryRoots) {
        std::error_code ec;
        if (!fs::is_directory(root / r, ec))
            continue;
        for (const auto& e : fs::recursive_directory_iterator(root / r))
            if (e.is_regular_file() && IsSource(e.path()))
                files.push_back(e.path());
    }
    // Sorting keeps the order of messages the same from run to run.
    std::sort(files.begin(), files.end());

    for (const auto& file : files) {
        const std::string rel = Relative(file, root);
        const Layer* layer = LayerOf(rel, layers);
        if (!layer) {
            // Its includes go unchecked, so such a file gives exactly one message.
            problems.push_back(rel + ": its folder belongs to no layer");
            continue;
        }
        const auto& allowed = reach.at(layer->Folder);
        std::ifstream in(file);
        std::string line;
        for (int lineNo = 1; std::getline(in, line); ++lineNo) {
            std::smatch m;
            if (!std::regex_search(line, m, include))
                continue;
            const std::string name = m[2];
            const std::string where = rel + ":" + std::to_string(lineNo) + ": ";
            // Quoted names are looked up beside the file first, then from the top, as the build does.
            fs::path target;
            std::error_code ec;
            if (m[1] == "\"" && fs::exists(file.parent_path() / name, ec))
                target = file.parent_path() / name;
            else if (fs::exists(root / name, ec))
                target = root / name;
            else if (m[1] == "\"") {
                // Every library folder is an include folder of the libraries above it, so a bare
                // name may be any layer's; one the file may reach wins.
                for (const auto& l : layers) {
                    // Layers are tried in list order. If no layer the file may reach has the name,
                    // the last layer found stays the target and is reported below.
                    if (!fs::exists(root / l.Folder / name, ec))
                        continue;
                    target = root / l.Folder / name;
                    if (allowed.count(l.Folder))
                        break;
                }
            }
            // Nothing in the tree matched. Only angle includes are classified by module, so an
            // unresolved quoted include raises no problem.
            if (target.empty()) {
                const std::string module = m[1] == "<" ? QtModule(name, qtInclude) : std::string();
                const bool windowing = std::find(std::begin(kWindowModules), std::end(kWindowModules), module)
                                       != std::end(kWindowModules);
                // A windowless component gets only this message, not the components one.
                if (windowing && layer->Windowless)
                    problems.push_back(where + layer->Folder + " has no windowing but includes <" + name + "> ("
                                       + module + ")");
                else if (windowing && ReachesQtThroughPlatform(*layer))
                    problems.push_back(where + layer->Folder + " includes <" + name + "> (" + module
                                       + "), which it may reach only through platform/");
                continue;
            }
            const std::string targetRel = Relative(target, root);
            // Catches targets in other top folders, such as tests/, and targets outside the root,
            // whose relative form starts with ..
            if (!InLibraries(targetRel)) {
                problems.push_back(where + "includes " + targetRel + ", which is no library's");
                continue;
            }
            const Layer* targetLayer = LayerOf(targetRel, layers);
            // targetLayer is null for a library folder that no layer lists, and such a target is
            // always reported.
            if (!targetLayer || !allowed.count(targetLayer->Folder))
                problems.push_back(where + layer->Folder + " includes " + targetRel + " of "
                                   + (targetLayer ? targetLayer->Folder : std::string("no layer"))
                                   + ", which it does not sit on");
        }
    }
    return problems;
}

}  // namespace layers
