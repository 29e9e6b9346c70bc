// Where the game's data is when no --data names it: an installed game and an unpacked
// package find theirs beside the executable, a checkout's ./play passes --data.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct DataSearch {
    std::string root = ".";           // the first place that holds data, or "." when none does
    bool found = false;               // false: nothing looked like data
    std::vector<std::string> places;  // every place looked at, in order
};

// $PLOMBIRA_DATA (when set and not empty), then `../share/plombira/data` beside the directory
// of `executable` (when it is known), then the current directory ".".  `holdsData` says
// whether a directory is a data root.
DataSearch searchDataRoot(const char* environment, const std::string& executable,
                          const std::function<bool(const std::string&)>& holdsData);

// A data root has a DATA directory below it (in any case).
bool holdsGameData(const std::string& dir);

// The running program's own path ("" when the system does not say).
std::string executablePath();

// The one line said when no place held data.
std::string noDataMessage(const DataSearch& search);
