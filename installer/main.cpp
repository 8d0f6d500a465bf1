// ORV_patch11, the patch installer: initialises the application, creates the one form and runs
// the message loop until the form closes. The five files it writes are embedded in the program
// (the generated resources.S) and handed to the form service's resource lookup.
#include <cstddef>

#include "PatchForm.h"

// The table that the generated assembler file defines: name, bytes and size of each resource.
extern "C" const plat::ResourceEntry orv_patch_resources[];
extern "C" const size_t orv_patch_resource_count;
static_assert(sizeof(plat::ResourceEntry) == 3 * sizeof(void*) && offsetof(plat::ResourceEntry, data) == sizeof(void*) &&
                  offsetof(plat::ResourceEntry, size) == 2 * sizeof(void*),
              "the generated resource table lays out three pointer-sized fields");

int main() {
  plat::set_resources({orv_patch_resources, orv_patch_resource_count});
  plat::Application& app = plat::application();
  app.initialize();
  TForm1 form;
  app.create_form(form);
  return app.run();
}
