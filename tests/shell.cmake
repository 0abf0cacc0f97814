# The program shell: the main window's design, the settings file, the Format and Help
# commands, and the real binary. Each program runs in a folder of its own, because the window
# keeps Scrivora.cfg beside the running executable.
scrivora_test(window_test SOURCES window_test.cpp LINK scrivora_app OFFSCREEN)
set_target_properties(window_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/window_test.d)
scrivora_test(settings_test SOURCES settings_test.cpp LINK scrivora_app OFFSCREEN)
set_target_properties(settings_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/settings_test.d)
scrivora_test(format_test SOURCES format_test.cpp LINK scrivora_app OFFSCREEN)
set_target_properties(format_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/format_test.d)
# Needs an X server with a window manager (DISPLAY); skips without one.
scrivora_test(window_binary_test SOURCES window_binary_test.cpp LINK scrivora_app)
set_target_properties(window_binary_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/window_binary_test.d)
add_dependencies(window_binary_test scrivora)
# Runs on the X server of DISPLAY; skips without one.
scrivora_test(window_x11_test SOURCES window_x11_test.cpp LINK scrivora_app)
set_target_properties(window_x11_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/window_x11_test.d)
