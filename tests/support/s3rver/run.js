// Starts s3rver on 127.0.0.1 for a test or benchmark and prints {"port": N} once it listens.
// Usage: node run.js DATA_DIR BUCKET [KEY_FILE CERT_FILE]
// It ends when its standard input closes, so it never outlives the process that started it.
'use strict';
const fs = require('fs');
const S3rver = require('s3rver');

const [directory, bucket, keyFile, certFile] = process.argv.slice(2);
if (!directory || !bucket) {
  console.error('usage: node run.js DATA_DIR BUCKET [KEY_FILE CERT_FILE]');
  process.exit(2);
}
const server = new S3rver({
  address: '127.0.0.1',
  port: 0,
  silent: true,
  directory,
  vhostBuckets: false,
  configureBuckets: [{ name: bucket, configs: [] }],
  key: keyFile ? fs.readFileSync(keyFile) : undefined,
  cert: certFile ? fs.readFileSync(certFile) : undefined,
});
server.run().then(
  (address) => {
    process.stdout.write(JSON.stringify({ port: address.port }) + '\n');
  },
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
process.stdin.on('data', () => {});
process.stdin.on('end', () => process.exit(0));
process.stdin.on('error', () => process.exit(0));
