// Where the Linux layer reads from. The program keeps the defaults (/sys and
// the compiled-in database list); tests point the layer at fixture trees.
#pragma once

#include <string>
#include <vector>

void set_setupapi_sources(const std::string& sysfs_root,
                          const std::vector<std::string>& database_paths);
