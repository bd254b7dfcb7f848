// The view of a grouped grid kept across work that opens its groups or walks its table.
#pragma once

#include "DBGridEh.h"

#include <functional>
#include <vector>

// What the user sees of a grouped grid: which groups stand open, the current row (a record, a
// group row or a group footer) and where the rows are scrolled to. Taken before work that opens
// every group or walks the table through every record, and put back after it, also when the
// work failed. Groups are known by their keys: the tree may have been built again meanwhile.
class TDBGridEhGroupViewEh {
public:
    // Nothing is taken while the grid shows no group rows.
    explicit TDBGridEhGroupViewEh(TCustomDBGridEh* Grid);
    // Groups the grid no longer holds are left as they are, and so is the row when its record
    // or group is gone; a grid no longer grouped is not touched.
    void Restore();

private:
    using TKeyPath = std::vector<Variant>;
    static bool PathLess(const TKeyPath& A, const TKeyPath& B);
    // Calls Proc(node, its key path) for every group node, outer levels first, in tree order.
    void ForEachGroup(const std::function<void(TGroupDataTreeNodeEh*, const TKeyPath&)>& Proc) const;
    TGroupDataTreeNodeEh* GroupOfPath(const TKeyPath& Path) const;

    TCustomDBGridEh* FGrid;
    bool FTaken = false;
    // The open groups, sorted by PathLess.
    std::vector<TKeyPath> FExpanded;
    TGroupDataTreeNodeTypeEh FCurType = dntDataSetRecordEh;
    // A group row's own path; a footer's group's path and its place among the group's footers.
    TKeyPath FCurPath;
    int FCurFooter = -1;
    // A record row's record.
    TBookmark FCurRecord;
    int64_t FVertPos = 0;
    int64_t FHorzPos = 0;
};
