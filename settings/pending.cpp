// Placeholders until the configuration file lands.
#include "settings.h"
namespace velkor {
void rdconfig() {}
void configure() {}
}  // namespace velkor
