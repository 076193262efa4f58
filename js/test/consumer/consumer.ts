// A consumer of the package's declarations, checked by tsc (npm run types):
// the calls, options and results as a TypeScript program uses them.
import { QrvlError, convert, convertChunks, convertDetailed, convertToReadableStream, decompress, init, version } from 'qrvl';
import type { ConvertOptions, Fault, InputKind, Picture } from 'qrvl';
import { convertFile, convertFileToFile, convertToStream } from 'qrvl/node';

export async function main(rtf: string, bytes: Uint8Array): Promise<number> {
  await init();
  await init(new ArrayBuffer(0));
  const options: ConvertOptions = {
    to: 'text',
    fragment: true,
    style: false,
    keepHeaders: true,
    strict: false,
    rawHtml: false,
    remoteImages: false,
    frontMatter: false,
    images: (picture: Picture) => (picture.linked ? `${picture.number}.${picture.extension}` : undefined),
  };
  const page: string = convert(rtf, options);
  const detailed = convertDetailed(new ArrayBuffer(8), { to: 'markdown' });
  const fault: Fault | null = detailed.firstFault;
  const kind: InputKind = detailed.inputKind;
  const rtfOfBody: Uint8Array = decompress(bytes, { strict: true });
  const pieces: Uint8Array[] = [];
  const { repairs } = convertChunks(bytes, undefined, (chunk) => pieces.push(chunk));
  const stream: ReadableStream<Uint8Array> = convertToReadableStream(rtf);
  const file = await convertFile('in.rtf');
  await convertFileToFile('in.rtf', 'out.html', { strict: true });
  convertToStream(rtf).pipe(process.stdout);
  try {
    convert('%PDF');
  } catch (error) {
    if (error instanceof QrvlError) {
      const where: number | null = error.offset;
      return error.status + (where ?? 0) + error.name.length + error.inputKind.length;
    }
  }
  return page.length + repairs + (fault?.offset ?? 0) + kind.length + rtfOfBody.length + file.output.length + version().length + (stream.locked ? 1 : 0);
}
