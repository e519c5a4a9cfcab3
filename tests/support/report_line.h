// Where a demo module reports a failed call: the line its failure record must name.
#pragma once

#include <fstream>
#include <string>

namespace testsupport {

// The first line that hands __LINE__ on after the first line holding `call` in `module`
// (a path from the repository root), looking only from the definition of `function` on
// when one is named. A definition is a line without indent that holds "function(",
// whatever its linkage or result type. -1 when there is no such line.
inline int reportLine(const std::string& module, const std::string& call, const std::string& function = "") {
  std::ifstream in(std::string(LUMIVEX_SOURCE_DIR) + "/" + module);
  std::string line;
  int number = 0;
  bool inFunction = function.empty(), afterCall = false;
  while (std::getline(in, line)) {
    ++number;
    if (!inFunction) inFunction = !line.empty() && line[0] != ' ' && line.find(function + "(") != std::string::npos;
    if (inFunction && !afterCall) afterCall = line.find(call) != std::string::npos;
    if (afterCall && line.find("__LINE__") != std::string::npos) return number;
  }
  return -1;
}

}  // namespace testsupport
