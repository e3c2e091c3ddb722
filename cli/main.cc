// The quernstow executable: one run per command line.
#include "cli/driver.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  qs::platform::exitprocess(qs::runprogram(argc, argv));
}
