// Field check of the page forms: a voice-box number (1 to 8 digits).
function FunctionCheckIvmBoxRnr(value) {
  return /^[0-9]{1,8}$/.test(String(value));
}
