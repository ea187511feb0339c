# What the POSIX backend may use, asked of the system it is built for rather
# than guessed from its name: each result is a 0 or 1 in the generated
# header platform_features.h, which only platform/posix includes. A call or
# a field that is missing has a path of its own there that needs none of it.
include(CheckCXXSymbolExists)
set(kaz_platform_features_dir ${CMAKE_BINARY_DIR}/generated/features)
set(kaz_features GETDENTS64 GETDENTS STAT_MTIM STAT_MTIMESPEC PDEATHSIG PIPE2 SCHED_GETAFFINITY MEMRCHR SYSCTLBYNAME CPUID_H FILE_SYSTEM_MAGIC)
if(WIN32)
  # The Win32 backend names none of these.
  foreach(feature ${kaz_features})
    set(KAZ_HAVE_${feature} 0)
  endforeach()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/platform_features.h.in ${kaz_platform_features_dir}/platform_features.h)
  return()
endif()
include(CheckStructHasMember)
include(CheckIncludeFileCXX)
include(CheckCXXSourceCompiles)

# The extensions of the C libraries that have them (glibc and musl declare
# getdents64, pipe2 and memrchr only then); the backend is compiled with
# the same (kaz_platform_features in CMakeLists.txt).
set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
set(CMAKE_REQUIRED_QUIET ON)
# The raw directory entries of Linux: fewer calls than readdir's.
# musl has the same call as getdents, with a struct dirent of 64-bit fields.
check_cxx_symbol_exists(getdents64 dirent.h KAZ_HAVE_GETDENTS64)
if(NOT KAZ_HAVE_GETDENTS64)
  check_cxx_source_compiles("#include <dirent.h>
    int main() { char b[4096]; return static_cast<int>(getdents(0, reinterpret_cast<struct dirent*>(b), sizeof b)); }"
    KAZ_HAVE_GETDENTS)
endif()
# Nanosecond times of a file: POSIX's st_mtim, or the st_mtimespec of macOS
# and the BSDs.
check_struct_has_member("struct stat" st_mtim sys/stat.h KAZ_HAVE_STAT_MTIM LANGUAGE CXX)
check_struct_has_member("struct stat" st_mtimespec sys/stat.h KAZ_HAVE_STAT_MTIMESPEC LANGUAGE CXX)
if(NOT KAZ_HAVE_STAT_MTIM AND NOT KAZ_HAVE_STAT_MTIMESPEC)
  message(FATAL_ERROR "struct stat has neither st_mtim nor st_mtimespec: the list's identity needs a file's times")
endif()
# A child told of its parent's death by a signal (Linux's prctl).
check_cxx_symbol_exists(PR_SET_PDEATHSIG sys/prctl.h KAZ_HAVE_PDEATHSIG)
# A pipe made close-on-exec in the same call.
check_cxx_symbol_exists(pipe2 unistd.h KAZ_HAVE_PIPE2)
# The processors this process may run on, rather than those of the machine.
check_cxx_symbol_exists(sched_getaffinity sched.h KAZ_HAVE_SCHED_GETAFFINITY)
# (C++'s string.h may declare it twice, for const and not: a call tells.)
check_cxx_source_compiles("#include <string.h>
  int main() { static const char t[] = \"ab\"; return memrchr(t, 'a', 2) == t ? 0 : 1; }" KAZ_HAVE_MEMRCHR)
# The processor's features as the kernel found them (macOS, the BSDs).
check_cxx_symbol_exists(sysctlbyname "sys/types.h;sys/sysctl.h" KAZ_HAVE_SYSCTLBYNAME)
# ... or as the processor tells it (CPUID), where neither does (musl).
check_include_file_cxx(cpuid.h KAZ_HAVE_CPUID_H)
# The file-system types whose directory link counts are 2 plus the
# subdirectories, told apart by the magic numbers of Linux's statfs.
check_include_file_cxx(linux/magic.h KAZ_HAVE_LINUX_MAGIC)
check_cxx_symbol_exists(fstatfs sys/vfs.h KAZ_HAVE_SYS_VFS_FSTATFS)
if(KAZ_HAVE_LINUX_MAGIC AND KAZ_HAVE_SYS_VFS_FSTATFS)
  set(KAZ_HAVE_FILE_SYSTEM_MAGIC 1)
else()
  set(KAZ_HAVE_FILE_SYSTEM_MAGIC 0)
endif()
unset(CMAKE_REQUIRED_DEFINITIONS)
unset(CMAKE_REQUIRED_QUIET)

foreach(feature ${kaz_features})
  if(KAZ_HAVE_${feature})
    set(KAZ_HAVE_${feature} 1)
  else()
    set(KAZ_HAVE_${feature} 0)
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/platform_features.h.in ${kaz_platform_features_dir}/platform_features.h)
message(STATUS "POSIX features: getdents64=${KAZ_HAVE_GETDENTS64} getdents=${KAZ_HAVE_GETDENTS} st_mtim=${KAZ_HAVE_STAT_MTIM} "
               "pdeathsig=${KAZ_HAVE_PDEATHSIG} pipe2=${KAZ_HAVE_PIPE2} sched_getaffinity=${KAZ_HAVE_SCHED_GETAFFINITY} "
               "memrchr=${KAZ_HAVE_MEMRCHR} sysctlbyname=${KAZ_HAVE_SYSCTLBYNAME} cpuid.h=${KAZ_HAVE_CPUID_H} file-system magic=${KAZ_HAVE_FILE_SYSTEM_MAGIC}")
