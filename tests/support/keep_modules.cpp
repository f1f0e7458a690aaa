// Under AddressSanitizer, the GL driver's libraries that SDL loads at run time stay loaded until
// exit. LeakSanitizer names the frames of a leak at exit by their modules; the driver's own leaks
// come from modules unloaded by then, which no suppression in tests/lsan.supp could match.
// Compiled into every test binary; other libraries unload as usual.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <initializer_list>

extern "C" int dlclose(void* handle) {
  using Close = int (*)(void*);
  static Close real = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
    for (const char* part : {"libGL", "libEGL", "_dri.so", "libgallium", "libLLVM", "libglapi"})
      if (std::strstr(map->l_name, part)) return 0;
  }
  return real ? real(handle) : 0;
}
#endif
