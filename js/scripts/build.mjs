// npm run build: compiles libqrvl to WebAssembly with Debian's emscripten
// (build/wasm at the repository's top), puts the module in dist/, and lays
// out the page in web/dist/ with a copy of the package.
//   QRVL_WASM_BUILD=DIR   another build folder
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(dirname(fileURLToPath(import.meta.url)));
const root = dirname(here);
const build = resolve(process.env.QRVL_WASM_BUILD ?? join(root, 'build', 'wasm'));
// emscripten's tools need Debian's node modules (acorn) on their path.
const env = { ...process.env, NODE_PATH: [process.env.NODE_PATH, '/usr/share/nodejs'].filter(Boolean).join(':') };

function run(command, args) {
  console.log(`> ${command} ${args.join(' ')}`);
  execFileSync(command, args, { stdio: 'inherit', env });
}

function has(command) {
  try {
    execFileSync('sh', ['-c', `command -v ${command}`], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

if (!has('emcmake')) {
  console.error('qrvl: emscripten is missing (Debian: apt-get install emscripten)');
  process.exit(1);
}
const configure = ['cmake', '-S', root, '-B', build, '-DCMAKE_BUILD_TYPE=Release', '-DCMAKE_COMPILE_WARNING_AS_ERROR=ON'];
if (has('ninja')) configure.push('-G', 'Ninja');
if (has('ccache') && !existsSync(join(build, 'CMakeCache.txt'))) {
  configure.push('-DCMAKE_C_COMPILER_LAUNCHER=ccache', '-DCMAKE_CXX_COMPILER_LAUNCHER=ccache');
}
run('emcmake', configure);
run('cmake', ['--build', build, '--target', 'qrvl_wasm', '-j', process.env.QRVL_JOBS ?? '2']);

const dist = join(here, 'dist');
mkdirSync(dist, { recursive: true });
for (const name of ['qrvl_wasm.mjs', 'qrvl_wasm.wasm']) cpSync(join(build, 'js', name), join(dist, name));

// The page: its own files, and the package under qrvl/ (the same relative
// paths as in js/, so that the module finds its .wasm beside it).
const web = join(root, 'web');
const page = join(web, 'dist');
rmSync(page, { recursive: true, force: true });
mkdirSync(page, { recursive: true });
for (const name of ['index.html', 'app.js', 'style.css']) cpSync(join(web, name), join(page, name));
cpSync(join(here, 'src', 'qrvl.js'), join(page, 'qrvl', 'src', 'qrvl.js'));
cpSync(dist, join(page, 'qrvl', 'dist'), { recursive: true });
console.log(`qrvl: built ${join(dist, 'qrvl_wasm.wasm')} and the page in ${page}`);
