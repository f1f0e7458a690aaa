// Checks HTTP Archive files against the HAR 1.2 schema; exits 1 naming what is wrong.
// Usage: node validate.js FILE...
'use strict'
const fs = require('fs')
const Ajv = require('ajv')
const schemas = require('har-schema')

const ajv = new Ajv({ allErrors: true, schemaId: 'auto', strictKeywords: false })
ajv.addMetaSchema(require('ajv/lib/refs/json-schema-draft-06.json'))
for (const name of Object.keys(schemas)) ajv.addSchema(schemas[name])
const validate = ajv.getSchema('har.json#')

let failed = false
for (const file of process.argv.slice(2)) {
  let doc
  try {
    doc = JSON.parse(fs.readFileSync(file, 'utf8'))
  } catch (e) {
    console.log(`${file}: not JSON: ${e.message}`)
    failed = true
    continue
  }
  if (!validate(doc)) {
    for (const err of validate.errors) console.log(`${file}: ${err.dataPath || '/'} ${err.message}`)
    failed = true
  } else {
    console.log(`${file}: valid HAR ${doc.log.version}, ${doc.log.entries.length} entries`)
  }
}
process.exit(failed ? 1 : 0)
