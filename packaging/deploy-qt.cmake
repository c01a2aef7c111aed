# Runs windeployqt or macdeployqt on the installed program (an install script: see
# kavri_install_qt_deploy in CMakeLists.txt).
#   KAVRI_DEPLOY_TOOL     path of windeployqt or macdeployqt
#   KAVRI_DEPLOY_QML_DIR  folder whose .qml files name the QML modules to bring along
#   KAVRI_DEPLOY_ROOT     the installation's prefix
#   KAVRI_DEPLOY_DRY_RUN  print the command instead of running it
get_filename_component(tool_name "${KAVRI_DEPLOY_TOOL}" NAME_WE)
if(tool_name STREQUAL "windeployqt")
    set(command "${KAVRI_DEPLOY_TOOL}" --qmldir "${KAVRI_DEPLOY_QML_DIR}"
        --dir "${KAVRI_DEPLOY_ROOT}/bin" --compiler-runtime --no-system-d3d-compiler
        "${KAVRI_DEPLOY_ROOT}/bin/kavri-crm.exe")
elseif(tool_name STREQUAL "macdeployqt")
    set(bundle "${KAVRI_DEPLOY_ROOT}/kavri-crm.app")
    set(command "${KAVRI_DEPLOY_TOOL}" "${bundle}" "-qmldir=${KAVRI_DEPLOY_QML_DIR}"
        "-executable=${bundle}/Contents/MacOS/kavri-server" -always-overwrite)
else()
    message(FATAL_ERROR "deploy-qt: no Qt deployment tool for '${KAVRI_DEPLOY_TOOL}'")
endif()
list(JOIN command " " shown)
if(KAVRI_DEPLOY_DRY_RUN)
    message("${shown}")
    return()
endif()
message(STATUS "Deploying Qt: ${shown}")
execute_process(COMMAND ${command} COMMAND_ERROR_IS_FATAL ANY)
