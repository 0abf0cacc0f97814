# The File and Edit commands through the real window: file dialogs, the clipboard (in
# process, and the real X clipboard against xclip), the menu state, the clipboard poller and
# printing on the real CUPS PDF printer. Each program runs in a folder of its own, because the
# window keeps Scrivora.cfg beside the running executable.
function(scrivora_commands_test name)
  scrivora_test(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name}.d)
endfunction()

scrivora_commands_test(filecommands SOURCES filecommands.cpp testsupport.h LINK scrivora_app OFFSCREEN)
scrivora_commands_test(editcommands SOURCES editcommands.cpp LINK scrivora_app OFFSCREEN)
# Needs scripts/test's CUPS with the PDF printer as default, else it skips.
scrivora_commands_test(printing SOURCES printing.cpp testsupport.h LINK scrivora_app OFFSCREEN)
set_tests_properties(printing PROPERTIES TIMEOUT 300)
scrivora_commands_test(printing_noprinter SOURCES printing_noprinter.cpp testsupport.h LINK scrivora_app OFFSCREEN)
# The real X clipboard: needs DISPLAY (scripts/test's Xvfb) and xclip, else it skips.
scrivora_commands_test(clipboard_x11 SOURCES clipboard_x11.cpp LINK scrivora_app)
