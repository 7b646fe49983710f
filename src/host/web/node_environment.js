// The process's own environment, as the Linux build gives its DOS, and the folder of this
// script, where the wasm and QVMOD.QVL lie.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name of ['USER', 'LOGNAME', 'PATH', 'PWD', 'HOME', 'LANG', '_']) ENV[name] = undefined;
  Object.assign(ENV, process.env);
  ENV['QVMOD_HOME'] = __dirname;
});
