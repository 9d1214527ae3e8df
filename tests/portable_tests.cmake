# The engine's tests that every build runs as one program: natively (tests/), in WebAssembly under
# node (tests/wasm/) and built by the Windows compiler under Wine (tests/window/). The program's
# digits and the field's behaviour must not depend on the compiler or the target that built them.
set(quorvan_portable_tests
  test_main.cpp
  limb_routines_test.cpp
  grouping_test.cpp
  keystroke_test.cpp
  text_check_test.cpp
  fast_routines_test.cpp
  parallel_test.cpp
  field_model_test.cpp
  field_commands_test.cpp
  sizes_test.cpp
  ntt_test.cpp
)
list(TRANSFORM quorvan_portable_tests PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(quorvan_portable_test_libraries quorvan_engine quorvan_input quorvan_field)

# Left out of the list, each for its reason; the native build adds them (tests/CMakeLists.txt):
# - reference_test.cpp: the comparisons with GMP, which has no WebAssembly or Windows build here.
#   The WebAssembly build holds its quorvan-convert to the native one instead (tests/wasm/).
# - memory_budget_test.cpp: holds the estimate to the peaks of native Linux processes
#   (tests/data/memory_peaks.tsv, read from the source folder at run time).
