# The real binary under a real X server: needs DISPLAY, set by scripts/test.
scrivora_test(endtoend SOURCES endtoend.cpp LINK scrivora_editor)
add_dependencies(endtoend scrivora)
set_tests_properties(endtoend PROPERTIES TIMEOUT 300)
