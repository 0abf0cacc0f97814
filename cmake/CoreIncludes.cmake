# scrivora_check_core_includes(FOLDER): fails the configuration when a file in FOLDER includes
# anything beyond the C++ standard library, zlib, SSE2 intrinsics and the folder's own files.
# MinGW-w64 ships some POSIX headers (unistd.h, sys/stat.h), so the cross build alone would not
# notice one of those; this check does.
set(SCRIVORA_CORE_SYSTEM_HEADERS
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
  coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
  cwctype deque exception execution filesystem format forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
  memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
  regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
  stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
  version
  zlib.h emmintrin.h)

function(scrivora_check_core_includes folder)
  file(GLOB files "${folder}/*.h" "${folder}/*.cpp")
  foreach(f IN LISTS files)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        if(NOT CMAKE_MATCH_1 IN_LIST SCRIVORA_CORE_SYSTEM_HEADERS)
          message(FATAL_ERROR "${f}: <${CMAKE_MATCH_1}> is not a standard header; the core "
                              "is standard C++ only")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        if(NOT EXISTS "${folder}/${CMAKE_MATCH_1}")
          message(FATAL_ERROR "${f}: \"${CMAKE_MATCH_1}\" is not a file of the core")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
