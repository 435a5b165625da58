// Bloom: the scene plus its blurred bright parts.
#version 120

uniform sampler2D sceneMap;
uniform sampler2D bloomMap;
uniform float bloomStrength;

varying vec2 vUv;

void main()
{
    vec4 scene = texture2D(sceneMap, vUv);
    vec4 bloom = texture2D(bloomMap, vUv);
    gl_FragColor = vec4(scene.rgb + bloom.rgb * bloomStrength, scene.a);
}
