// The loading file's global section: the analysis codes of the whole run.
#include "loadinput/loadinput.h"
#include "recio/recio.h"

namespace zark {

void read_global_section(Model& m) {
  const int u = kLoadingUnit;
  // Comment lines "//..." before the title line; the title line is dropped too.
  text<80> line;
  do {
    read_line_A(u, line);
  } while (line[0] == '/' && line[1] == '/');
  list_read(u, {m.NCASES, m.PRETENS, m.G});
  read_line_A(u, line);
  list_read(u, {m.LNIT, m.EPS, m.KOD});
  read_line_A(u, line);
}

}  // namespace zark
