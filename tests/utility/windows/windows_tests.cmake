# QDX5100_IO_Utility.exe driven from another process under Wine, headless
# (wine-gui-run.sh). The program is staged twice beside the tester: with the
# simulated board's driver (board-run) and with no driver at all
# (no-driver-run).
set(staging ${CMAKE_CURRENT_BINARY_DIR})
add_custom_target(utility_exe_staging
    COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}/board-run ${staging}/no-driver-run
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:QDX5100_IO_Utility> $<TARGET_FILE:QDX5100_IO>
        $<TARGET_FILE:qdx5100_sim_driver> ${staging}/board-run/
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:QDX5100_IO_Utility> $<TARGET_FILE:QDX5100_IO>
        ${staging}/no-driver-run/
    DEPENDS QDX5100_IO_Utility QDX5100_IO qdx5100_sim_driver
    COMMENT "Staging QDX5100_IO_Utility.exe for its tests")

add_executable(utility_exe_test
    windows/tst_utility_exe.cpp
    windows/utility_process.cpp
    windows/utility_process.h
    ${PROJECT_SOURCE_DIR}/utility/main_dialog_template.cpp)
target_include_directories(utility_exe_test PRIVATE ${PROJECT_SOURCE_DIR}/utility)
target_link_libraries(utility_exe_test PRIVATE qdx5100_sim_core GTest::gtest_main user32)
qdx_warnings(utility_exe_test)
add_dependencies(utility_exe_test utility_exe_staging)

add_test(NAME utility_exe_test
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine-gui-run.sh ${CMAKE_BINARY_DIR}/wine-gui-prefix
        $<TARGET_FILE:utility_exe_test>)
set_tests_properties(utility_exe_test PROPERTIES LABELS utility TIMEOUT 300)

find_program(QDX_OBJDUMP NAMES ${CMAKE_OBJDUMP} x86_64-w64-mingw32-objdump objdump)
if(QDX_OBJDUMP)
    add_test(NAME utility_exe_imports
        COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${QDX_OBJDUMP} -DPROGRAM=$<TARGET_FILE:QDX5100_IO_Utility>
            -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_imports.cmake)
    set_tests_properties(utility_exe_imports PROPERTIES LABELS utility)
endif()
