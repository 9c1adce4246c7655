# A minisign key pair for tests that sign update packages, made once per build
# folder. Only test executables get its public key; the release build keeps
# TELV_UPDATER_PUBKEY.
find_program(TELV_MINISIGN minisign REQUIRED)
set(TELV_TEST_KEY_DIR "${PROJECT_BINARY_DIR}/test-keys")
set(TELV_TEST_UPDATER_SECRET_KEY "${TELV_TEST_KEY_DIR}/updater.key")
set(TELV_TEST_UPDATER_PUBLIC_KEY_FILE "${TELV_TEST_KEY_DIR}/updater.pub")
if(NOT EXISTS "${TELV_TEST_UPDATER_SECRET_KEY}")
  file(MAKE_DIRECTORY "${TELV_TEST_KEY_DIR}")
  execute_process(
    COMMAND "${TELV_MINISIGN}" -G -W -f -p generated.pub -s updater.key
    WORKING_DIRECTORY "${TELV_TEST_KEY_DIR}"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "minisign could not make the test key pair: ${err}")
  endif()
  # The key file's comment line gets the 56-character form of the release key,
  # so both encode to 152 Base64 characters without padding.
  file(READ "${TELV_TEST_KEY_DIR}/generated.pub" pub)
  string(REPLACE "minisign public key " "minisign public key: " pub "${pub}")
  file(WRITE "${TELV_TEST_UPDATER_PUBLIC_KEY_FILE}" "${pub}")
  file(REMOVE "${TELV_TEST_KEY_DIR}/generated.pub")
endif()
execute_process(
  COMMAND base64 -w0 "${TELV_TEST_UPDATER_PUBLIC_KEY_FILE}"
  OUTPUT_VARIABLE TELV_TEST_UPDATER_PUBKEY OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
